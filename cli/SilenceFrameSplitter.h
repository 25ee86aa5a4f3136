#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/SerialLine.h"

// Splits the bytes heard on a Modbus RTU line into frames the way the line itself does: a frame ends
// when the line stays silent for 3.5 character times. Times are microseconds on any steady clock; the
// caller says when bytes arrived and when it looked at a quiet line.
class SilenceFrameSplitter {
public:
    struct Frame {
        std::vector<uint8_t> bytes;
        int64_t startUs = 0;  // when its first bytes arrived
    };

    explicit SilenceFrameSplitter(int64_t silenceUs) : silenceUs(silenceUs) {}
    // 3.5 characters at the line's baud rate; above 19200 baud at least 1750 us, as Modbus RTU fixes it
    // there instead of asking receivers to time single characters.
    static int64_t SilenceUs(const SerialLineSettings& line);

    // Bytes that arrived at timeUs. The frame in progress is handed out first when the silence before
    // them was long enough to end it.
    void Feed(const uint8_t* bytes, size_t length, int64_t timeUs, std::vector<Frame>& frames);
    // The line was quiet up to nowUs: hands out the frame in progress once the silence has ended it.
    void Quiet(int64_t nowUs, std::vector<Frame>& frames);
    // The input has ended: hands out the frame in progress as it is.
    void Finish(std::vector<Frame>& frames);
    // How long from nowUs until the frame in progress ends if nothing more arrives (0: due now);
    // -1 when no frame is in progress.
    int64_t UsUntilFrameEnds(int64_t nowUs) const;

private:
    int64_t silenceUs;
    Frame current;
    int64_t lastByteUs = 0;
};
