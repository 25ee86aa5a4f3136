/*
 * Plays an slcan adapter on one thread: it reads bytes, splits them into lines and finishes each
 * line before taking the next. A client sets the bit rate, then opens the channel; frames are
 * taken only while it is open. An accepted frame is acknowledged first, and the drive's answer, if
 * there is one, follows as a line of its own. The stop flag, the answer count and the kept
 * commands are what other threads may touch.
 */
#include "sim/SlcanServer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "platform/CanBitRate.h"
#include "platform/SerialLine.h"

namespace {
// stoul throws when it finds no digit, so the line must have passed IsHex and its length check
// first.
uint32_t ParseHexByte(const std::string& text, size_t at) {
    return std::stoul(text.substr(at, 2), nullptr, 16);
}

bool IsHex(const std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        // The cast matters because isxdigit is undefined for negative char values, which noise
        // bytes can give.
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}
}  // namespace

SlcanServer::SlcanServer(int fd, SimulatedDrive& drive, uint32_t driveBitsPerSecond)
    : fd(fd), drive(drive), responder(drive), driveBitsPerSecond(driveBitsPerSecond) {}

void SlcanServer::Serve() {
    while (!stopRequested) {
        pollfd pfd{fd, POLLIN, 0};
        // The 20 ms limit lets the loop notice Stop on an idle line.
        const int ready = poll(&pfd, 1, 20);
        if (ready <= 0) continue;
        if (pfd.revents & POLLIN) {
            char chunk[256];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n > 0) splitter.Feed(chunk, static_cast<size_t>(n));
        } else if (pfd.revents & (POLLHUP | POLLERR)) {
            // poll returns at once while the hang-up lasts, so without this pause the loop would
            // spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // no client on the line yet
        }
        std::string line;
        char terminator = 0;
        while (splitter.Next(line, terminator)) {
            // HandleLine reads line[0], so empty lines must be dropped here.
            if (terminator == CanSlcanCodec::kOk && !line.empty()) HandleLine(line);
        }
    }
}

void SlcanServer::Reply(const std::string& text) {
    WriteAll(fd, text.data(), text.size());
}

std::vector<std::string> SlcanServer::Commands() const {
    std::lock_guard guard(commandsLock);
    return commands;
}

void SlcanServer::HandleLine(const std::string& line) {
    // Recorded before being judged, so refused commands are kept too.
    if (line[0] != 't' && line[0] != 'T' && line[0] != 'r' && line[0] != 'R') {
        std::lock_guard guard(commandsLock);
        // Noise on the line makes lines without end; only the latest are worth keeping.
        if (commands.size() == kKeptCommands) commands.erase(commands.begin());
        commands.push_back(line);
    }
    const std::string ok(1, CanSlcanCodec::kOk);
    const std::string refused(1, CanSlcanCodec::kRefused);
    const char command = line[0];
    switch (command) {
        case 'S': {
            // A wrong length becomes rate 0 and shares the refusal of an unknown code.
            const uint32_t rate = line.size() == 2 ? CanSlcanCodec::RateOfSpeedCode(line[1] - '0') : 0;
            if (channelOpen || rate == 0) return Reply(refused);
            adapterBitsPerSecond = rate;
            return Reply(ok);
        }
        case 's': {
            // Needs the letter and four hex digits: "s031C" gives the timing bytes 0x03 and 0x1C.
            if (channelOpen || line.size() != 5 || !IsHex(line, 1)) return Reply(refused);
            const uint32_t rate = CanBitRate::FromTimingBytes(static_cast<uint8_t>(ParseHexByte(line, 1)),
                                                              static_cast<uint8_t>(ParseHexByte(line, 3)));
            if (rate == 0) return Reply(refused);
            adapterBitsPerSecond = rate;
            return Reply(ok);
        }
        case 'O':
        case 'L':
            // A rate must have been set before the first opening. It outlasts a close, so the
            // channel can be reopened without setting it again.
            if (channelOpen || adapterBitsPerSecond == 0) return Reply(refused);
            channelOpen = true;
            return Reply(ok);
        case 'C':
            if (!channelOpen) return Reply(refused);
            channelOpen = false;
            return Reply(ok);
        case 'V':
            return Reply("V1013" + ok);
        case 'N':
            return Reply("NSIM1" + ok);
        case 'F':
            return Reply("F00" + ok);
        // Acknowledged without effect, so a client that sends these settings can carry on.
        case 'Z':
        case 'X':
        case 'M':
        case 'm':
            return Reply(ok);
        case 't':
        case 'T':
        case 'r':
        case 'R':
            break;
        default:
            return Reply(refused);
    }
    CanFrame frame;
    if (!channelOpen || !CanSlcanCodec::DecodeFrame(line, frame)) return Reply(refused);
    Reply(frame.extendedFlag ? "Z" + ok : "z" + ok);
    // Rate 0 means the drive hears an adapter at whatever rate. Otherwise a mismatch leaves the
    // frame acknowledged but unanswered, as with a drive at 500000 and an adapter at 250000.
    const bool driveHears = driveBitsPerSecond == 0 || driveBitsPerSecond == adapterBitsPerSecond;
    CanFrame answer;
    if (!driveHears || !responder.Answer(frame, answer)) return;
    if (const int delayMs = drive.Faults().DelayMsFor(static_cast<int>(ToDriveFrame(answer).ReplyStation()));
        delayMs > 0) {
        // In short steps, so Stop never waits out a long answer delay.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
        while (std::chrono::steady_clock::now() < until) {
            if (stopRequested) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(delayMs, 10)));
        }
    }
    Reply(CanSlcanCodec::EncodeFrame(answer));
    // An answer dropped by Stop during its delay is not counted.
    ++answered;
}
