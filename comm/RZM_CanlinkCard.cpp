/*
 * Brings a CAN adapter up through the VCI driver in the order open, configure, start, and then
 * hands a CanThread to the owner. A failure after the device was opened closes it again before
 * Open reports the refusal. The thread shares the isOpen flag with the card, which is why the flag
 * is kept behind a pointer and set before the thread begins.
 */
#include "comm/RZM_CanlinkCard.h"

#include "comm/CanThread.h"
#include "platform/CanDriver.h"

RZM_CanlinkCard::RZM_CanlinkCard(LinkWiring wiring) : LinkDevice(std::move(wiring)) {}

RZM_CanlinkCard::~RZM_CanlinkCard() {
    Close();
}

bool RZM_CanlinkCard::StartAdapter() {
    CanInitConfig config;
    config.acceptanceCode = 0;
    config.acceptanceMask = 0xFFFFFFFF;
    config.filter = 0;
    config.mode = 0;
    const CanBitTiming::TimingBytes timing = CanBitTiming::TimingFor(baudRateK);
    config.timing0 = timing.timing0;
    config.timing1 = timing.timing1;
    // This device type takes its rate through a reference value as well, which has to be set
    // before VCI_InitCAN. If that call fails, the channel is neither initialised nor started.
    if (deviceType == kCanDeviceUsbCan2EU) {
        uint32_t reference = CanBitTiming::ReferenceFor(baudRateK);
        if (VCI_SetReference(deviceType, 0, 0, 0, &reference) != 1) return false;
    }
    return VCI_InitCAN(deviceType, 0, 0, &config) == 1 && VCI_StartCAN(deviceType, 0, 0) == 1;
}

bool RZM_CanlinkCard::Open() {
    if (std::string problem = BeginProblem(); !problem.empty()) return Refused(std::move(problem));
    // The lookup goes through a local first, so an unknown model leaves deviceType as the last
    // accepted one.
    const int type = CanBitTiming::DeviceTypeFor(adapter);
    if (type == 0) return Refused("no CAN adapter model " + std::to_string(adapter));
    deviceType = type;
    if (VCI_OpenDevice(deviceType, 0, 0) != 1) return Refused(CanDriverMessage());
    if (!StartAdapter()) {
        // Fetched before the device is closed, so that the refusal carries the message of the
        // failed start and not one the close might leave.
        std::string reason = CanDriverMessage();
        VCI_CloseDevice(deviceType, 0);
        return Refused(reason.empty() ? "the adapter did not start at " + std::to_string(baudRateK) + " kbit/s"
                                      : std::move(reason));
    }
    openFailure.clear();
    // After a successful init the driver's message is its notice, such as the rate the bus really runs at.
    openNotice = CanDriverMessage();
    // The flag goes up before the thread starts, so the thread never drops its first request for a card
    // that looks closed.
    *isOpen = true;
    owner.Begin(std::make_unique<CanThread>(owner.ReplyQueue(), owner.Exchange(), owner.ErrorSink(), isOpen,
                                            static_cast<uint32_t>(deviceType)));
    return true;
}

std::string RZM_CanlinkCard::Endpoint() const {
    return CanBitTiming::AdapterLabel(adapter) + " (" + CurrentCanBackendChoice().Text() + ")";
}

bool RZM_CanlinkCard::Close() {
    if (!*isOpen) return false;
    // Uses the type stored by Open, not the adapter setting, which may have changed since. If the
    // driver refuses, the thread and the flag stay as they are and Close can be tried again.
    if (VCI_CloseDevice(deviceType, 0) != 1) return false;
    owner.End();
    *isOpen = false;
    return true;
}
