/*
 * Collects received bytes into one pending frame and moves it to the caller's list when the gap
 * since the last byte reaches the silence limit or the input ends.
 */
#include "cli/SilenceFrameSplitter.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int kFastLineBaud = 19200;
constexpr int64_t kFastLineSilenceUs = 1750;
}  // namespace

int64_t SilenceFrameSplitter::SilenceUs(const SerialLineSettings& line) {
    // Multiplying by 35 and dividing by 10 keeps 3.5 characters in integers, and the added divisor
    // minus 1 rounds up: 11 bits at 9600 baud give 4010.4, so 4011 us. The baud rate must not be
    // zero.
    const int64_t characters =
        (35LL * BitsPerCharacter(line) * 1000000LL + 10LL * line.baudRate - 1) / (10LL * line.baudRate);
    return line.baudRate > kFastLineBaud ? std::max(characters, kFastLineSilenceUs) : characters;
}

void SilenceFrameSplitter::Feed(const uint8_t* bytes, size_t length, int64_t timeUs,
                                std::vector<Frame>& frames) {
    if (length == 0) return;
    // Must run before the new bytes are added and lastByteUs moves, or the gap that ends the old
    // frame would be lost.
    Quiet(timeUs, frames);
    if (current.bytes.empty()) current.startUs = timeUs;
    current.bytes.insert(current.bytes.end(), bytes, bytes + length);
    lastByteUs = timeUs;
}

void SilenceFrameSplitter::Quiet(int64_t nowUs, std::vector<Frame>& frames) {
    if (!current.bytes.empty() && nowUs - lastByteUs >= silenceUs) Finish(frames);
}

void SilenceFrameSplitter::Finish(std::vector<Frame>& frames) {
    if (current.bytes.empty()) return;
    frames.push_back(std::move(current));
    current = Frame{};
}

int64_t SilenceFrameSplitter::UsUntilFrameEnds(int64_t nowUs) const {
    if (current.bytes.empty()) return -1;
    return std::max<int64_t>(0, lastByteUs + silenceUs - nowUs);
}
