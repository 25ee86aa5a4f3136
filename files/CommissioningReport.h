#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "devicedata/DeviceData.h"

// What a commissioning report says: the link the values came over, when they were read, and for each
// station its device, the function codes set away from their defaults and the codes that could not be
// read. The command-line tool and the window fill it the same way and write it as HTML (or PDF from
// that HTML).
enum class ReportLanguage { English, Chinese };

// The link in words, as the report names it.
struct ReportLink {
    enum class Kind { Serial, Can, Usb };
    Kind kind = Kind::Serial;
    std::string port;  // serial: "COM1" or a device path
    int baudRate = 9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    std::string canBackend;  // CAN: "virtual", "slcan:PATH", "socketcan:IFACE"
    int canRateK = 250;
    std::string adapter;  // CAN: "USBCAN2"
};

// One function code as read from a drive: its raw value, or why it could not be read.
struct CodeReading {
    const ParameterRecord* record = nullptr;
    bool read = false;
    uint16_t value = 0;
    std::string failure;  // when not read: "no answer", "exception 2", ...
};

struct ReportChange {
    std::string code;
    std::string name;
    std::string value;         // in the code's display form, with its unit
    std::string defaultValue;  // likewise
};

struct ReportUnread {
    std::string code;
    std::string name;
    std::string reason;
};

struct ReportStation {
    int address = 0;
    std::string deviceType;
    std::string softwareVersion;  // empty: not readable
    std::vector<ReportChange> changes;
    std::vector<ReportUnread> unread;
};

struct CommissioningReport {
    std::string project;  // may be empty (the command-line tool has no project)
    ReportLink link;
    std::string readAt;  // "2026-12-16 16:45:03", local time
    std::vector<ReportStation> stations;
};

// The station's part of the report from what was read: every read code whose value differs from the
// database's initial value, and every code that could not be read, both in the order given.
ReportStation ReportStationFrom(int address, const DeviceData& data, const std::vector<CodeReading>& readings);

// raw in the code's display form followed by its unit: "50.00 Hz", "Keypad".
std::string ReportValueText(const DeviceData& data, const ParameterRecord& record, uint16_t raw);

// "serial /dev/ttyUSB0, 115200 baud, parity E, 8 data bits, 1 stop bit" (or its Chinese).
std::string ReportLinkText(const ReportLink& link, ReportLanguage language);

// Local time as "YYYY-MM-DD HH:MM:SS".
std::string ReportTimeText(std::chrono::system_clock::time_point when);

// One self-contained UTF-8 HTML page: inline style, no scripts, nothing fetched; every text escaped.
// Each station's section starts a new page when printed.
std::string ReportHtml(const CommissioningReport& report, ReportLanguage language);

// "&", "<", ">", quotes escaped for HTML text and attributes.
std::string HtmlEscaped(const std::string& text);

// Language from "en" or "cn"; false for anything else.
bool ParseReportLanguage(const std::string& text, ReportLanguage& language);
