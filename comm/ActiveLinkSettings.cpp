/*
 * Keeps the settings records in force beside the saved defaults and tracks, per link type, whether
 * a record came from the defaults or from a project. The setters replace records and their source
 * marks together, so the two must change in step. Nothing reaches a device until ApplyTo copies
 * the records to the cards and the shared timing.
 */
#include "comm/ActiveLinkSettings.h"

#include "comm/CanBitTiming.h"
#include "comm/CommParts.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"

// Index into sources. Serial and any unknown link type share slot 0, matching the default branch
// of TakeFromProject.
int ActiveLinkSettings::Slot(int linkType) {
    switch (linkType) {
        case CommParts::kCanLink:
            return 1;
        case CommParts::kUsbLink:
            return 2;
        default:
            return 0;
    }
}

ActiveLinkSettings::Source ActiveLinkSettings::SourceOf(int linkType) const {
    return sources[Slot(linkType)];
}

bool ActiveLinkSettings::ProjectStores(int linkType) {
    return linkType == CommParts::kSerialLink || linkType == CommParts::kCanLink;
}

void ActiveLinkSettings::UseSavedDefaults(const CommunicationSettings& saved) {
    defaults = saved;
    records = saved;
    sources.fill(Source::kSavedDefaults);
}

void ActiveLinkSettings::OpenProject() {
    records = defaults;
    sources.fill(Source::kSavedDefaults);
    projectOpen = true;
}

// Copies only the part for this link type; the other parts of carried are ignored and keep the
// records in force.
void ActiveLinkSettings::TakeFromProject(int linkType, const CommunicationSettings& carried) {
    switch (linkType) {
        case CommParts::kCanLink:
            records.can = carried.can;
            break;
        case CommParts::kUsbLink:
            records.usb = carried.usb;
            break;
        default:
            records.serial = carried.serial;
            break;
    }
    sources[Slot(linkType)] = Source::kProject;
}

void ActiveLinkSettings::Confirm(const CommunicationSettings& confirmed, int linkType) {
    records = confirmed;
    defaults = confirmed;
    // All marks are cleared first, then at most one is set. With a project open, confirming CAN
    // leaves only the CAN slot marked as the project's, while confirming USB leaves none.
    sources.fill(Source::kSavedDefaults);
    if (projectOpen && ProjectStores(linkType)) sources[Slot(linkType)] = Source::kProject;
}

void ActiveLinkSettings::SavedInProject(int linkType) {
    projectOpen = true;
    if (ProjectStores(linkType)) sources[Slot(linkType)] = Source::kProject;
}

void ActiveLinkSettings::ApplyTo(LinkStack& links) const {
    const SerialSettings& serial = records.serial;
    RZM_485NetCard& serialCard = *links.serialCard;
    serialCard.SetPort(serial.port);
    serialCard.SetBaudRate(serial.baudRate);
    serialCard.SetParity(serial.parity);
    serialCard.SetDataBits(serial.dataBits);
    serialCard.SetStopBits(serial.stopBits);
    serialCard.SetFrameTimeout(serial.frameTimeoutMs);
    links.timing.oneRequestPerCode = serial.oneRequestPerCode;

    RZM_CanlinkCard& canCard = *links.canCard;
    canCard.SetAdapter(CanBitTiming::AdapterForDeviceType(records.can.deviceType));
    canCard.SetBaudRateK(records.can.baudRateK);

    int timeoutMs = serial.timeoutMs;
    int resendCount = serial.resendCount;
    // The timing is picked by the link type at this moment, so linkType must be set before ApplyTo
    // is called, and a later change of link needs another call.
    if (links.linkType.load() == CommParts::kCanLink) {
        timeoutMs = records.can.timeoutMs;
        resendCount = records.can.resendCount;
    } else if (links.linkType.load() == CommParts::kUsbLink) {
        timeoutMs = records.usb.timeoutMs;
        resendCount = records.usb.resendCount;
    }
    LinkDevice& device = links.ActiveDevice();
    device.SetTimeout(timeoutMs);
    device.SetResendCount(resendCount);
}
