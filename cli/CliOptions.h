#pragma once

#include <string>
#include <vector>

#include "cli/CommissioningOptions.h"
#include "cli/LineMonitor.h"
#include "platform/SerialLine.h"

// Command line of drivedesk-cli: link options, then a command with its arguments.
struct CliOptions {
    std::string port;             // "COMn" or a device path
    std::string link = "serial";  // serial, can or usb
    std::string can;              // CAN back-end: virtual, slcan:PATH, socketcan:IFACE; empty: the default
    int canRateK = 250;
    std::string adapter = "USBCAN2";
    std::string usb;  // "sim": a simulated drive behind the USB seam, in process
    SerialLineSettings line;
    int timeoutMs = 100;
    bool timeoutGiven = false;
    int resendCount = 1;
    int station = 1;
    std::string database;  // device database: function codes and display values
    bool trace = false;    // every frame sent and received, on standard error
    bool single = false;   // dump: one request per function code instead of blocks of consecutive ones
    std::string command;   // read, write, ports, dump, groups, backup, restore, diff, copy, scan
    std::vector<std::string> arguments;
    std::string format = "text";  // --format text|json, before or after the command
    CommissioningOptions commissioning;
    MonitorOptions monitor;  // monitor: the line listened on

    bool Parse(int argc, char** argv, std::string& error);
    static const char* Usage();

    // A scan spends this long on each address that does not answer, unless --timeout says otherwise.
    static constexpr int kScanTimeoutMs = 50;
};

// "0x0102", "258": a register address or value; false for text that is not a number in range.
bool ParseNumber(const std::string& text, long low, long high, long& out);

// One of the options that name a serial line and its framing shared by the link and the monitor (--port,
// --baud, --parity) with its value: true when it was one (error then set for a bad value), false for any
// other option.
bool ParseLineOption(const std::string& option, const std::string& value, std::string& port,
                     SerialLineSettings& line, std::string& error);
