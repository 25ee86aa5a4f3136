/*
 * Checks the text of a setting box and turns it into a raw register value, builds single-register
 * writes for settings and run commands, and arms or cancels a sampling run. Both kinds of write
 * end in SendCommandWrite, the one place that touches the command queue. Sampling takes another
 * path: StartSample only fills the shared context and the mode word, from which the monitor layer
 * drives the exchanges.
 */
#include "layers/MonitorCommands.h"

#include <cctype>
#include <chrono>

#include "comm/LinkDevice.h"
#include "comm/LinkThread.h"
#include "devicedata/DeviceData.h"
#include "devicedata/ValueFormat.h"
#include "layers/SamplingContext.h"

namespace {
// Extra time a sampling step waits beyond the link's own resends before it asks again.
constexpr int kAckMarginMs = 100;

// Empty text fails, so a lone sign such as "-" is no number once WithoutSign has removed it. The
// cast matters because isClass is undefined for negative char values.
bool AllOf(std::string_view text, int (*isClass)(int)) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!isClass(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Drops one sign at most: "+-5" becomes "-5", which the digit test then refuses.
std::string_view WithoutSign(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    return text;
}

// True when the whole text is written the way the format writes values, so that no part of it is
// silently dropped by the conversion (which reads leading digits only).
bool IsWholeValueText(FormatKind kind, std::string_view text) {
    switch (kind) {
        case FormatKind::Decimal:
            return AllOf(WithoutSign(text), isdigit);
        case FormatKind::Digits5:
            return AllOf(text, isdigit);
        case FormatKind::Hex2:
        case FormatKind::Hex3:
        case FormatKind::Hex4:
            return AllOf(text, isxdigit);
        case FormatKind::GroupIndex:
            // Exactly two hex digits, a point and two decimal digits, as in "0A.12". The size test
            // comes first and keeps text[2] and both substr calls in range.
            return text.size() == 5 && text[2] == '.' && AllOf(text.substr(0, 2), isxdigit) &&
                   AllOf(text.substr(3), isdigit);
        case FormatKind::Scaled1:
        case FormatKind::Scaled2:
        case FormatKind::Scaled3:
        case FormatKind::Scaled4: {
            // Relies on Scaled1 to Scaled4 being consecutive enumerators: Scaled3 gives 3 - 1 + 1
            // = 3 decimals.
            const int decimals = static_cast<int>(kind) - static_cast<int>(FormatKind::Scaled1) + 1;
            const std::string_view number = WithoutSign(text);
            const std::size_t point = number.find('.');
            if (point == std::string_view::npos) return AllOf(number, isdigit);
            const std::string_view whole = number.substr(0, point);
            const std::string_view fraction = number.substr(point + 1);
            if (whole.empty() && fraction.empty()) return false;
            // One side of the point may be empty, so with Scaled2 "1." and ".25" pass while
            // "1.255" has too many decimals.
            return (whole.empty() || AllOf(whole, isdigit)) && (fraction.empty() || AllOf(fraction, isdigit)) &&
                   static_cast<int>(fraction.size()) <= decimals;
        }
        case FormatKind::Foreign:
            break;
    }
    return false;
}

}  // namespace

MonitorCommands::SettingValue MonitorCommands::CheckSettingText(std::string_view formatCode,
                                                                std::string_view text, int32_t minimum,
                                                                int32_t maximum) {
    const FormatKind kind = ClassifyFormatCode(formatCode);
    // Tested before the format check, which would otherwise replace the kept text with the input
    // error.
    if (text.empty() || IsValueMessage(text) || kind == FormatKind::Foreign) return {false, 0, std::string(text)};
    if (!IsWholeValueText(kind, text)) return {false, 0, kInputError};
    const ValueCheck check = ValidateValueText(formatCode, text, minimum, maximum);
    if (check.outcome != ValueCheck::Outcome::Accepted) return {false, 0, check.text};
    // Converts the tidied text, not the typed one, so the raw value matches what the box shows.
    const WriteValue value = ValueForWrite(formatCode, check.text);
    if (!value.ok) return {false, 0, kInputError};
    return {true, value.raw, check.text};
}

MessageRecord MonitorCommands::BuildCommandWrite(uint32_t station, uint32_t registerAddress, int32_t value) {
    // Negative values go out in two's complement: -1 becomes 0xFFFF.
    return MessageRecord::WriteRequest(station, registerAddress, static_cast<uint16_t>(value & 0xFFFF));
}

bool MonitorCommands::SendCommandWrite(const MessageRecord& write) {
    if (LinkThread* link = comm.ActiveDevice().GetLink()) link->Inbox().Reset();
    return comm.commandQueue && comm.commandQueue->Put(write);
}

bool MonitorCommands::SendRunCommand(const DeviceData& device, uint32_t station, int buttonIndex) {
    // Refused before the cast, which would turn -1 into the largest std::size_t.
    if (buttonIndex < 0) return false;
    const OperateWordRecord* command = device.operateWords.At(static_cast<std::size_t>(buttonIndex));
    if (command == nullptr) return false;
    return SendCommandWrite(
        BuildCommandWrite(station, static_cast<uint32_t>(command->registerAddress), command->value));
}

bool MonitorCommands::SendSettingWrite(uint32_t station, uint32_t registerAddress, int32_t value) {
    return SendCommandWrite(BuildCommandWrite(station, registerAddress, value));
}

void MonitorCommands::StartSample(const SamplingSettings& settings, int32_t selectedStation) {
    if (settings.rate) sampling.SetRate(*settings.rate);
    if (settings.sampleCount) sampling.SetSampleCount(*settings.sampleCount);
    if (settings.channels12) sampling.SetChannels(1, settings.channels12->first, settings.channels12->second);
    if (settings.channels34) sampling.SetChannels(2, settings.channels34->first, settings.channels34->second);
    // Zero and negative selections both fall back to station 1.
    sampling.SetStation(selectedStation > 0 ? selectedStation : 1);
    // At least one resend is counted. With a timeout of 200 ms, a resend count of 3 gives 200 * 4
    // + 100 = 900 ms, and 0 gives 200 * 2 + 100 = 500 ms.
    const int resends = comm.timing.resendCount < 1 ? 1 : comm.timing.resendCount;
    sampling.SetAckWait(
        std::chrono::milliseconds(comm.timing.communicationTimeout * (resends + 1) + kAckMarginMs));
    sampling.SetStep(1);
    // Set last because the layer walks the steps only in this mode, so a run started from normal
    // operation finds its settings and step in place.
    comm.modeWord.Set(CommParts::kModeSampling);
}

void MonitorCommands::CancelSample() {
    // The context keeps its settings and step; the next StartSample sets the step back to 1.
    comm.modeWord.Set(CommParts::kModeNormal);
}
