/*
 * Prints the frames a traffic tap records, one line each, from a thread of its own. The
 * constructor starts the recording and then the thread, which empties the tap at short intervals;
 * the destructor stops the thread, ends the recording and empties the tap a last time. The lock
 * guards only the stop flag. The start time needs none, because the destructor drains only after
 * the join. The stream is not closed here and has to stay open until the destructor is done.
 */
#include "cli/TrafficTrace.h"

#include <chrono>
#include <vector>

#include "comm/TrafficTap.h"
#include "protocol/FrameMeaning.h"

namespace {

constexpr auto kDrainEvery = std::chrono::milliseconds(5);

// Null means an ordinary request or answer, for which TraceLine adds no bracketed remark.
const char* VerdictText(TrafficVerdict verdict) {
    switch (verdict) {
        case TrafficVerdict::Request:
        case TrafficVerdict::Answer:
            return nullptr;
        case TrafficVerdict::Resend:
            return "resend";
        case TrafficVerdict::Exception:
            return "exception";
        case TrafficVerdict::CrcError:
            return "CRC error";
        case TrafficVerdict::WrongStation:
            return "wrong station";
        case TrafficVerdict::WrongLength:
            return "wrong length";
        case TrafficVerdict::StrayDropped:
            return "stray, dropped";
        case TrafficVerdict::NoAnswer:
            return "no answer";
        case TrafficVerdict::SecondAnswer:
            return "second answer";
        case TrafficVerdict::EarlyAnswer:
            return "early";
        case TrafficVerdict::WrongAnswer:
            return "wrong answer";
        case TrafficVerdict::Discarded:
            return "discarded";
        case TrafficVerdict::Unreliable:
            return "unreliable";
    }
    return nullptr;
}

std::string Meaning(const TrafficFrame& frame) {
    // These three verdicts get a fixed text before the bytes are looked at, whatever the link or
    // direction.
    if (frame.verdict == TrafficVerdict::NoAnswer) return "no answer";
    if (frame.verdict == TrafficVerdict::Discarded) return "answer discarded, asked again";
    if (frame.verdict == TrafficVerdict::Unreliable) return "no reliable answer";
    const bool sent = frame.direction == TrafficDirection::Sent;
    if (frame.link == TrafficLink::Can) {
        return sent ? FrameMeaning::OfCanRequest(frame.function, frame.bytes.data(), frame.length)
                    : FrameMeaning::OfCanAnswer(frame.function, frame.bytes.data(), frame.length);
    }
    return sent ? FrameMeaning::OfRequest(frame.bytes.data(), frame.length)
                : FrameMeaning::OfAnswer(frame.bytes.data(), frame.length);
}

// Keeps the microseconds as three decimals: 1234 becomes "1.234".
std::string Milliseconds(int64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1000.0);
    return text;
}

std::string PaddedLeft(const std::string& text, std::size_t width) {
    // Text wider than the column is returned whole. Without the comparison the unsigned
    // subtraction would wrap to a huge count.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string TraceLine(const TrafficFrame& frame, int64_t firstUs) {
    // A request time of 0 means there is no request to measure from, and the second column then
    // shows 0.000.
    const bool timed = frame.requestTimeUs != 0 && frame.verdict != TrafficVerdict::Request;
    // With a trace start of 2000000, a request at 2001000 and its answer at 2005250, the columns
    // read 5.250 and 4.250.
    std::string line = PaddedLeft(Milliseconds(frame.timeUs - firstUs), 10) + " " +
                       PaddedLeft(timed ? Milliseconds(frame.timeUs - frame.requestTimeUs) : "0.000", 8) +
                       (frame.direction == TrafficDirection::Sent ? " -> " : " <- ") +
                       std::to_string(frame.station) + " " + Meaning(frame);
    if (frame.length > 0) line += "  " + FrameMeaning::Hex(frame.bytes.data(), frame.length);
    if (const char* verdict = VerdictText(frame.verdict)) line += std::string("  [") + verdict + "]";
    return line;
}

TrafficTrace::TrafficTrace(std::shared_ptr<TrafficTap> tap, std::FILE* out) : tap(std::move(tap)), out(out) {
    // The parameter hides the member and has been moved from, so the member must be named through
    // this.
    this->tap->Listen(true);
    reader = std::thread([this] { Read(); });
}

TrafficTrace::~TrafficTrace() {
    {
        std::lock_guard guard(lock);
        // Set under the lock so that the reader cannot miss the wake-up between testing the flag
        // and going to sleep.
        stopping = true;
    }
    wake.notify_all();
    reader.join();
    tap->Listen(false);
    Drain();  // what was recorded up to the end
}

void TrafficTrace::Read() {
    std::unique_lock guard(lock);
    while (!stopping) {
        wake.wait_for(guard, kDrainEvery, [this] { return stopping; });
        // The lock is released while printing, so a slow stream does not hold up the destructor.
        // It is taken again before the flag is tested.
        guard.unlock();
        Drain();
        guard.lock();
    }
}

void TrafficTrace::Drain() {
    std::vector<TrafficFrame> frames;
    const uint64_t dropped = tap->Take(frames);
    if (dropped > 0)
        std::fprintf(out, "(%llu frames not traced: the trace fell behind)\n", static_cast<unsigned long long>(dropped));
    for (const TrafficFrame& frame : frames) {
        // 0 stands for no frame yet. The first frame printed becomes the zero point for all later
        // lines.
        if (firstUs == 0) firstUs = frame.timeUs;
        std::fprintf(out, "%s\n", TraceLine(frame, firstUs).c_str());
    }
    std::fflush(out);
}
