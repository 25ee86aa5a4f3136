#include "cli/LineMonitor.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/ExitCodes.h"
#include "cli/SilenceFrameSplitter.h"
#include "comm/TrafficTap.h"
#include "platform/SerialPortMap.h"
#include "protocol/FrameMeaning.h"
#include "protocol/ModbusRtu.h"

namespace {
int stopPipe[2] = {-1, -1};

// The handler only writes to the pipe; the monitor's loop sees it and ends.
void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = write(stopPipe[1], &byte, 1);
}

// "COMn" names a mapped port; anything else is a device path.
std::string DevicePath(const std::string& port) {
    long number = 0;
    if (port.size() > 3 && port.compare(0, 3, "COM") == 0 && ParseNumber(port.substr(3), 1, 10, number))
        return SerialPortMap::Instance().PortPath(static_cast<int>(number));
    return port;
}

// Prints the frames split off so far; the first frame ever printed sets the time's origin.
class FramePrinter {
public:
    explicit FramePrinter(int64_t minimumResendUs) : senders(minimumResendUs) {}

    void Print(std::vector<SilenceFrameSplitter::Frame>& frames) {
        for (const SilenceFrameSplitter::Frame& frame : frames) {
            if (firstUs < 0) firstUs = frame.startUs;
            const auto heard = senders.Next(frame.bytes.data(), frame.bytes.size(), frame.startUs);
            CliOutput::Result(MonitorLine(frame.startUs - firstUs, frame.bytes, heard));
        }
        if (!frames.empty()) std::fflush(stdout);
        frames.clear();
    }

private:
    FrameSenders senders;
    int64_t firstUs = -1;
};

// No master resends sooner than 50 ms after its request began, nor before the request and a longest
// answer could have crossed the line at its baud rate.
int64_t MinimumResendUs(const SerialLineSettings& line) {
    const int64_t wireUs = (int64_t{BitsPerCharacter(line)} * (ModbusRtu::kRequestLength + ModbusRtu::kMaxReplyLength) *
                            1000000LL) / line.baudRate;
    return std::max(FrameSenders::kMinimumResendUs, 2 * wireUs);
}

enum class ReadEnd { More, InputEnded };

// Reads what the line holds; each piece is stamped with the time it was taken.
ReadEnd ReadAvailable(int fd, SilenceFrameSplitter& splitter,
                      std::vector<SilenceFrameSplitter::Frame>& frames) {
    for (;;) {
        uint8_t chunk[256];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            splitter.Feed(chunk, static_cast<size_t>(n), TrafficTap::NowUs(), frames);
            continue;
        }
        // A raw terminal that holds nothing more reads as 0 bytes, or EAGAIN.
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return ReadEnd::More;
        if (errno == EINTR) continue;
        return ReadEnd::InputEnded;  // the device went away (EIO on a terminal whose other side closed)
    }
}
}  // namespace

bool MonitorOptions::Parse(const std::vector<std::string>& arguments, std::string& error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (i + 1 >= arguments.size()) return error = "monitor: " + arg + " needs a value", false;
        const std::string& v = arguments[++i];
        long n = 0;
        if (std::string lineError; ParseLineOption(arg, v, port, line, lineError)) {
            if (!lineError.empty()) return error = lineError, false;
        } else if (arg == "--seconds") {
            if (!ParseNumber(v, 1, 86400 * 365, n)) return error = "bad --seconds", false;
            seconds = static_cast<int>(n);
        } else {
            return error = "monitor: unknown option " + arg, false;
        }
    }
    return !port.empty() || (error = "monitor needs --port", false);
}

std::string MonitorLine(int64_t sinceFirstFrameUs, const std::vector<uint8_t>& frame,
                        FrameSenders::Sender sender) {
    return MonitorLine(sinceFirstFrameUs, frame, FrameSenders::Heard{sender, false});
}

std::string MonitorLine(int64_t sinceFirstFrameUs, const std::vector<uint8_t>& frame, FrameSenders::Heard heard) {
    const FrameSenders::Sender sender = heard.sender;
    char head[64];
    std::snprintf(head, sizeof head, "%10.3f ms  station %d  %-6s  ",
                  static_cast<double>(sinceFirstFrameUs) / 1000.0, frame.empty() ? 0 : frame[0],
                  SenderWord(sender));
    const std::string meaning = sender == FrameSenders::Sender::Drive
                                    ? FrameMeaning::OfAnswer(frame.data(), frame.size())
                                    : FrameMeaning::OfRequest(frame.data(), frame.size());
    std::string line = head + meaning + (heard.resend ? " (resend)" : "") + "  " + FrameMeaning::Hex(frame.data(), frame.size());
    if (!ModbusRtu::HasValidCrc(frame.data(), frame.size())) line += "  [CRC error]";
    return line;
}

int RunMonitor(const MonitorOptions& options) {
    std::string error;
    const std::string path = DevicePath(options.port);
    const int fd = path.empty() ? -1 : OpenSerialLine(path, options.line, error);
    if (fd < 0) {
        CliOutput::Error("cannot open " + options.port + (error.empty() ? "" : ": " + error));
        return kExitLink;
    }
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        CliOutput::Error("cannot watch for Ctrl+C");
        return kExitLink;
    }
    signal(SIGINT, OnStopSignal);
    signal(SIGTERM, OnStopSignal);
    // On standard error, so that standard output holds only frames; also tells a script the line is open.
    std::fprintf(stderr, "listening on %s at %d baud, %d%c%d%s\n", path.c_str(), options.line.baudRate,
                 options.line.dataBits, options.line.parity, options.line.stopBits,
                 options.seconds > 0 ? "" : "; Ctrl+C ends");
    std::fflush(stderr);

    SilenceFrameSplitter splitter(SilenceFrameSplitter::SilenceUs(options.line));
    FramePrinter printer(MinimumResendUs(options.line));
    std::vector<SilenceFrameSplitter::Frame> frames;
    const int64_t endUs = options.seconds > 0 ? TrafficTap::NowUs() + int64_t{options.seconds} * 1000000 : -1;
    for (;;) {
        // Wake when the frame in progress would end, or the time is up; otherwise only for input.
        const int64_t now = TrafficTap::NowUs();
        int64_t waitUs = splitter.UsUntilFrameEnds(now);
        if (endUs >= 0)
            waitUs = waitUs < 0 ? std::max<int64_t>(0, endUs - now) : std::min(waitUs, endUs - now);
        const timespec wait{static_cast<time_t>(waitUs / 1000000),
                            static_cast<long>(waitUs % 1000000) * 1000};
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        const int ready = ppoll(fds, 2, waitUs < 0 ? nullptr : &wait, nullptr);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) break;
        if ((fds[0].revents & POLLIN) && ReadAvailable(fd, splitter, frames) == ReadEnd::InputEnded) break;
        if (fds[0].revents & (POLLHUP | POLLERR)) break;  // the line went away; what it held is read
        splitter.Quiet(TrafficTap::NowUs(), frames);
        printer.Print(frames);
        if (endUs >= 0 && TrafficTap::NowUs() >= endUs) break;
    }
    splitter.Finish(frames);
    printer.Print(frames);
    close(fd);
    return kExitDone;
}
