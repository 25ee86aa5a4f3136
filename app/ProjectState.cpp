/*
 * Builds a project snapshot from the live context and flattens the current link's settings into
 * plain integers, so that two snapshots compare member by member.
 */
#include "app/ProjectState.h"

#include "app/ApplicationContext.h"

namespace {

// Each link type has its own fixed field order; a type that is neither CAN nor USB yields the
// serial fields.
std::vector<int32_t> SettingsOf(const CommunicationSettings& settings, int32_t linkType) {
    if (linkType == CommContext::kCanLink) {
        const CanSettings& can = settings.can;
        return {can.deviceType, can.baudRateK, can.timeoutMs, can.resendCount};
    }
    if (linkType == CommContext::kUsbLink) return {settings.usb.timeoutMs, settings.usb.resendCount};
    const SerialSettings& serial = settings.serial;
    return {serial.port,      serial.baudRate,  serial.parity,         serial.dataBits,
            serial.stopBits,  serial.timeoutMs, serial.frameTimeoutMs, serial.resendCount};
}

}  // namespace

ProjectState ProjectState::Take(const ApplicationContext& context, std::vector<int32_t> monitorStations) {
    ProjectState snapshot;
    for (const auto& entry : context.stationList) {
        snapshot.stations.push_back({entry->station, entry->description.type, entry->description.database});
    }
    snapshot.monitorStations = std::move(monitorStations);
    // Read once, so the settings below belong to the type recorded here.
    snapshot.linkType = context.linkType.load();
    snapshot.linkSettings = SettingsOf(context.linkSettings.Records(), snapshot.linkType);
    return snapshot;
}
