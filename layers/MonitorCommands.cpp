/*
 * Turns the window's actions into register writes and into the start or end of a sampling run. Run
 * commands and settings share one path, BuildCommandWrite and then SendCommandWrite, so encoding
 * and queueing are the same for both. Sampling puts nothing on the queue here: StartSample fills
 * the shared SamplingContext and switches the mode word that the monitor layer follows.
 */
#include "layers/MonitorCommands.h"

#include <chrono>

#include "comm/LinkDevice.h"
#include "comm/LinkThread.h"
#include "devicedata/DeviceData.h"
#include "devicedata/ValueFormat.h"
#include "layers/SamplingContext.h"

namespace {
// Extra time a sampling step waits beyond the link's own resends before it asks again.
constexpr int kAckMarginMs = 100;
}  // namespace

MonitorCommands::SettingValue MonitorCommands::CheckSettingText(std::string_view formatCode,
                                                                std::string_view text, int32_t minimum,
                                                                int32_t maximum) {
    // The same rule as a parameter cell, so a setting box rounds and refuses exactly as the list does.
    const TakenValue taken = TakeValueText({std::string(formatCode), minimum, maximum, 0}, text);
    return {taken.ok(), taken.raw, taken.shown};
}

MessageRecord MonitorCommands::BuildCommandWrite(uint32_t station, uint32_t registerAddress, int32_t value) {
    // Negative values go out in two's complement: -1 is written as 0xFFFF.
    return MessageRecord::WriteRequest(station, registerAddress, static_cast<uint16_t>(value & 0xFFFF));
}

bool MonitorCommands::SendCommandWrite(const MessageRecord& write) {
    // A device without a link thread skips the reset, and the write is still queued.
    if (LinkThread* link = comm.ActiveDevice().GetLink()) link->Inbox().Reset();
    return comm.commandQueue && comm.commandQueue->Put(write);
}

bool MonitorCommands::SendRunCommand(const DeviceData& device, uint32_t station, int buttonIndex) {
    // Tested before the cast, which would turn -1 into a huge position.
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
    sampling.SetStation(selectedStation > 0 ? selectedStation : 1);
    // At least one resend is counted: a timeout of 200 with 3 resends waits 200 * 4 + 100 = 900
    // ms, and with 0 resends 500 ms.
    const int resends = comm.timing.resendCount < 1 ? 1 : comm.timing.resendCount;
    sampling.SetAckWait(
        std::chrono::milliseconds(comm.timing.communicationTimeout * (resends + 1) + kAckMarginMs));
    // The step follows the settings and the mode word comes last, because the monitor layer walks
    // the sequence as soon as it sees sampling mode and must not find the previous run's step or
    // settings.
    sampling.SetStep(1);
    comm.modeWord.Set(CommParts::kModeSampling);
}

void MonitorCommands::CancelSample() {
    comm.modeWord.Set(CommParts::kModeNormal);
}
