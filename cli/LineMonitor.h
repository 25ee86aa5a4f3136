#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/FrameSenders.h"
#include "platform/SerialLine.h"

// drivedesk-cli monitor: listens on a serial line that another master drives and prints every frame
// heard, decoded. It never sends a byte.
struct MonitorOptions {
    std::string port;  // a device path or COMn
    SerialLineSettings line;
    int seconds = 0;  // 0: until Ctrl+C or the end of the input

    // The words after "monitor": --port P, --baud B, --parity N|E|O, --seconds S; port and line start
    // from what came before the command.
    bool Parse(const std::vector<std::string>& arguments, std::string& error);
};

// One frame as the monitor prints it:
//   "    12.345 ms  station 2  drive   answer 5000  02 03 02 13 88 B5 12"
// time since the first frame, station, sender, meaning and bytes, with "  [CRC error]" at the end when
// the check word is wrong.
std::string MonitorLine(int64_t sinceFirstFrameUs, const std::vector<uint8_t>& frame,
                        FrameSenders::Sender sender);
// A master's resend says so after its meaning:
//   "   212.001 ms  station 2  master  write 0x2000 = 1 (resend)  02 06 20 00 00 01 43 F9"
std::string MonitorLine(int64_t sinceFirstFrameUs, const std::vector<uint8_t>& frame, FrameSenders::Heard heard);

// Runs until the time is up, Ctrl+C (SIGINT or SIGTERM) or the end of the input; returns the exit code.
int RunMonitor(const MonitorOptions& options);
