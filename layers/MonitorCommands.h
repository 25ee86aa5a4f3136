#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

    // What a setting box's text means for a write, by the rule every value input follows
    // (TakeValueText): the raw value when the whole text is a value in the register's format, rounded
    // to it, and within its limits, and the text the box shows afterwards (the tidied value, or why
    // nothing may be sent: "Input Error!", "Input not fit!", "Value too large!", "Value too
    // small!"). An empty box, a box already showing one of these messages and a register without a
    // known format are never written and keep their text.
    struct SettingValue {
        bool ok = false;
        int32_t raw = 0;
        std::string shown;
    };
    static SettingValue CheckSettingText(std::string_view formatCode, std::string_view text, int32_t minimum,
                                         int32_t maximum);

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
