#include "platform/CanSlcanBackend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/CanBitRate.h"
#include "platform/SerialLine.h"

namespace {
constexpr size_t kQueueLimit = 1000;
}

CanSlcanBackend::CanSlcanBackend(std::string path, int serialBaudRate)
    : path(std::move(path)), serialBaudRate(serialBaudRate) {}

CanSlcanBackend::~CanSlcanBackend() {
    if (fd < 0) return;
    if (started) WriteText("C\r");  // leave the adapter closed for the next user
    close(fd);
}

bool CanSlcanBackend::Open(std::string& error) {
    if (!wakeup.IsValid()) {
        error = "cannot create a wake-up descriptor";
        return false;
    }
    SerialLineSettings line;
    line.baudRate = serialBaudRate;
    fd = OpenSerialLine(path, line, error);
    if (fd < 0) return false;
    // Empty lines clear a half-typed command; closing first makes a channel left open by an earlier
    // user accept new settings. Its answer does not matter.
    WriteText("\r\r\r");
    DiscardReplies(kSettleMs);
    std::string ignored;
    Command("C", ignored);
    return true;
}

bool CanSlcanBackend::Configure(const CanChannelSetup& setup, std::string& notice, std::string& error) {
    const int code = CanSlcanCodec::SpeedCode(setup.bitsPerSecond);
    std::string command;
    if (code >= 0) {
        command = "S" + std::to_string(code);
    } else if (setup.hasTimingBytes) {
        command = CanSlcanCodec::TimingCommand(setup.timing0, setup.timing1);
    } else {
        uint8_t t0 = 0, t1 = 0;
        if (!CanBitRate::ToTimingBytes(setup.bitsPerSecond, t0, t1)) {
            error = "no slcan setting for " + std::to_string(setup.bitsPerSecond) + " bit/s";
            return false;
        }
        command = CanSlcanCodec::TimingCommand(t0, t1);
    }
    if (!Command(command, error)) {
        error = "the adapter on " + path + " refused the bit rate (" + command + "): " + error;
        return false;
    }
    listenOnly = setup.listenOnly;
    return true;
}

bool CanSlcanBackend::Start(std::string& error) {
    if (!Command(listenOnly ? "L" : "O", error)) {
        error = "the adapter on " + path + " did not open its channel: " + error;
        return false;
    }
    started = true;
    return true;
}

bool CanSlcanBackend::WriteText(const std::string& text) {
    return WriteAll(fd, text.data(), text.size());
}

std::string CanSlcanBackend::ReadAndFile() {
    // At most kReadBudget bytes per call, read without the lock, so a line that never stops sending
    // still lets the caller see its deadline and an interruption, and a closing thread never waits
    // behind a read.
    char chunk[512];
    size_t budget = kReadBudget;
    bool failed = false;
    std::string bytes;
    while (budget > 0 && !wakeup.Signalled()) {
        const ssize_t n = read(fd, chunk, std::min(sizeof chunk, budget));
        if (n > 0) {
            bytes.append(chunk, static_cast<size_t>(n));
            budget -= static_cast<size_t>(n);
            continue;
        }
        // A raw terminal read without data gives 0 rather than EAGAIN; a hang-up gives EIO.
        if (n < 0 && errno == EINTR) continue;
        failed = n < 0 && errno != EAGAIN;
        break;
    }
    std::string answers;
    std::lock_guard guard(lock);
    if (failed) {
        lineLost = true;  // the adapter went away (a pseudo-terminal's other side closed)
        errors |= CanErrorInfo::kReceiveFailed;
    }
    splitter.Feed(bytes.data(), bytes.size());
    std::string line;
    char terminator = 0;
    while (splitter.Next(line, terminator)) {
        CanFrame frame;
        if (terminator == CanSlcanCodec::kOk && CanSlcanCodec::DecodeFrame(line, frame)) {
            if (received.size() < kQueueLimit) {
                received.push_back(frame);
            } else {
                errors |= CanErrorInfo::kReceiveFailed;
            }
        } else if (line == "z" || line == "Z") {
            // acknowledgement of a transmitted frame
        } else {
            answers.push_back(terminator);
        }
    }
    return answers;
}

void CanSlcanBackend::DiscardReplies(int waitMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        ReadAndFile();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || LineLost()) return;
        if (wakeup.WaitReadable(fd, static_cast<int>(left)) == CanWakeup::Wait::Woken) return;
    }
}

bool CanSlcanBackend::Command(const std::string& command, std::string& error) {
    // A late answer to an earlier line must not pass for this command's: what is there now is old, and
    // counts against the answers owed by commands that gave up waiting.
    const int late = static_cast<int>(ReadAndFile().size());
    owedAnswers = std::max(0, owedAnswers - late);
    if (!WriteText(command + "\r")) {
        error = "cannot write to " + path;
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kCommandReplyMs);
    for (;;) {
        for (const char reply : ReadAndFile()) {
            if (owedAnswers > 0) {
                --owedAnswers;  // the answer of an earlier command that gave up waiting
                continue;
            }
            if (reply == CanSlcanCodec::kOk) return true;
            if (reply == CanSlcanCodec::kRefused) {
                error = "refused";
                return false;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            ++owedAnswers;  // this command's answer may still come
            error = "no answer";
            return false;
        }
        if (LineLost()) {
            error = "the line is gone";
            return false;
        }
        if (wakeup.WaitReadable(fd, static_cast<int>(left)) == CanWakeup::Wait::Woken) {
            error = "closed";
            return false;
        }
    }
}

int CanSlcanBackend::Transmit(const CanFrame* frames, int count) {
    if (wakeup.Signalled()) return 0;
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        if (!WriteText(CanSlcanCodec::EncodeFrame(frames[i]))) {
            std::lock_guard guard(lock);
            errors |= CanErrorInfo::kTransmitFailed;
            break;
        }
        ++sent;
    }
    return sent;
}

int CanSlcanBackend::TakeQueued(CanFrame* frames, int maxFrames) {
    std::lock_guard guard(lock);
    int n = 0;
    while (n < maxFrames && !received.empty()) {
        frames[n++] = received.front();
        received.pop_front();
    }
    return n;
}

int CanSlcanBackend::Receive(CanFrame* frames, int maxFrames, int waitMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    for (;;) {
        if (wakeup.Signalled()) return 0;
        ReadAndFile();
        if (const int n = TakeQueued(frames, maxFrames); n > 0) return n;
        if (LineLost()) return 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        if (wakeup.WaitReadable(fd, static_cast<int>(left)) == CanWakeup::Wait::Woken) return 0;
    }
}

bool CanSlcanBackend::LineLost() {
    std::lock_guard guard(lock);
    return lineLost;
}

uint32_t CanSlcanBackend::TakeErrors() {
    std::lock_guard guard(lock);
    const uint32_t taken = errors;
    errors = 0;
    return taken;
}

void CanSlcanBackend::Interrupt() {
    wakeup.Signal();
}
