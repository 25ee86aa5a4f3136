#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "comm/CommParts.h"
#include "protocol/MessageRecord.h"

class DeviceData;
class SamplingContext;

// The monitor page's commands that go to the drive without a service layer: run-control and setting
// writes straight onto the command queue (served before every other request), and starting or
// cancelling a sampling run, which the monitor layer then carries out. Called on the window thread,
// after the caller has made sure a link is open.
class MonitorCommands {
public:
    // What the sampling panel holds; a setting that is not given keeps its previous value.
    struct SamplingSettings {
        std::optional<int32_t> rate;
        std::optional<int32_t> sampleCount;
        std::optional<std::pair<int32_t, int32_t>> channels12;
        std::optional<std::pair<int32_t, int32_t>> channels34;
    };

    MonitorCommands(CommParts comm, SamplingContext& sampling) : comm(comm), sampling(sampling) {}

    // A write of the low 16 bits of value, low byte first, to one register of the station.
    static MessageRecord BuildCommandWrite(uint32_t station, uint32_t registerAddress, int32_t value);

    // Empties the active link's inbox, so the command does not wait behind pending requests, and puts
    // the write on the command queue; false when the full queue dropped it.
    bool SendCommandWrite(const MessageRecord& write);
    // The run command at buttonIndex among the device's run commands, to the station; false, and
    // nothing sent, when the device has no run command at that position.
    bool SendRunCommand(const DeviceData& device, uint32_t station, int buttonIndex);
    // A setting row's value to its register.
    bool SendSettingWrite(uint32_t station, uint32_t registerAddress, int32_t value);

    // Stores the settings, addresses the selected station (station 1 when none is selected), sets the
    // ack wait from the link's timeout and resend count, then step 1 and finally the mode word 8.
    void StartSample(const SamplingSettings& settings, int32_t selectedStation);
    // The sequence stops where it is and the mode word returns to normal operation, so polling
    // resumes; the caller wakes the monitor layer.
    void CancelSample();

private:
    CommParts comm;
    SamplingContext& sampling;
};
