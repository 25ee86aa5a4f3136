#pragma once

#include <array>
#include <cstdint>

// The fixed sequence of a sampling run on the drive, one row per request in the order they go out.
// The sampling context's step says where a run stands: 0 no run, kSamplingBegin a run about to start,
// otherwise the sending or the waiting step of one row. The step numbers are part of the context's
// contract (the window starts a run with kSamplingBegin), so every row names its two steps outright.
namespace sampling_sequence {

inline constexpr int32_t kNoRun = 0;
inline constexpr int32_t kBegin = 1;

// What a row asks the drive.
enum class Request {
    kRate,           // write the sample rate
    kSampleCount,    // write the sample count
    kChannels12,     // write the sources of channels 1 and 2
    kChannels34,     // write the sources of channels 3 and 4
    kControlClear,   // write 0 to the sampling control
    kControlStart,   // write the start code to the sampling control
    kBlockRequest,   // ask for the next block (the block number goes up by one as it is sent)
    kBlockReady,     // read which block the drive has ready
    kChannelWindow,  // read the ten samples of one channel of the block
    kControlFinish,  // write the finish code to the sampling control
};

// What the request's acknowledgement leads to.
enum class OnAcknowledgement {
    kNextRow,         // the next row
    kNextRowIfReady,  // the next row when the drive has the requested block ready, else this row again
    kStoreSamples,    // the samples go to the channel; after the last channel, the next block or the end
    kNotAwaited,      // nothing: the run ends as soon as the request is sent
};

struct Step {
    int32_t sendStep;  // the context's step while the request is to be sent
    int32_t waitStep;  // the context's step while its acknowledgement is awaited
    Request request;
    OnAcknowledgement acknowledgement;
    int channel;  // 1 to 4 for a channel window, 0 otherwise
};

inline constexpr std::array<Step, 13> kSteps{{
    {2, 15, Request::kRate, OnAcknowledgement::kNextRow, 0},
    {3, 16, Request::kSampleCount, OnAcknowledgement::kNextRow, 0},
    {4, 17, Request::kChannels12, OnAcknowledgement::kNextRow, 0},
    {5, 18, Request::kChannels34, OnAcknowledgement::kNextRow, 0},
    {6, 19, Request::kControlClear, OnAcknowledgement::kNextRow, 0},
    {7, 20, Request::kControlStart, OnAcknowledgement::kNextRow, 0},
    {8, 21, Request::kBlockRequest, OnAcknowledgement::kNextRow, 0},
    {9, 22, Request::kBlockReady, OnAcknowledgement::kNextRowIfReady, 0},
    {10, 23, Request::kChannelWindow, OnAcknowledgement::kStoreSamples, 1},
    {11, 24, Request::kChannelWindow, OnAcknowledgement::kStoreSamples, 2},
    {12, 25, Request::kChannelWindow, OnAcknowledgement::kStoreSamples, 3},
    {13, 26, Request::kChannelWindow, OnAcknowledgement::kStoreSamples, 4},
    {14, 27, Request::kControlFinish, OnAcknowledgement::kNotAwaited, 0},
}};

// The row whose sending step is step, or null.
constexpr const Step* SendingRow(int32_t step) {
    for (const Step& row : kSteps) {
        if (row.sendStep == step) return &row;
    }
    return nullptr;
}

// The row whose waiting step is step, or null.
constexpr const Step* WaitingRow(int32_t step) {
    for (const Step& row : kSteps) {
        if (row.waitStep == step) return &row;
    }
    return nullptr;
}

// The first row that sends request.
constexpr const Step& RowOf(Request request) {
    for (const Step& row : kSteps) {
        if (row.request == request) return row;
    }
    return kSteps.front();
}

// The row after row; the last row has none and gives itself.
constexpr const Step& NextRow(const Step& row) {
    return &row == &kSteps.back() ? row : *(&row + 1);
}

}  // namespace sampling_sequence
