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
// database's initial value, and every code that could not be read, both in the order given. Values are
// worded in the report's language (see ReportValueText).
ReportStation ReportStationFrom(int address, const DeviceData& data, const std::vector<CodeReading>& readings,
                                ReportLanguage language = ReportLanguage::English);

// raw in the code's display form followed by its unit: "50.00 Hz", "Keypad". A value the code cannot
// hold is shown as OutsideValueText says, without the unit.
std::string ReportValueText(const DeviceData& data, const ParameterRecord& record, uint16_t raw,
                            ReportLanguage language = ReportLanguage::English);

// The raw number the drive holds, marked, when it is none of a select-list code's entries or lies
// outside the code's limits (or the display form cannot show it): "65535 (not in the list)",
// "65535 (outside 0-500)", "-300 (outside -100 to 100)", in Chinese "65535（不在列表中）",
// "65535（超出范围 0-500）", "-300（超出范围 -100 至 100）". Empty when the
// code can hold raw. A register value of a code whose limits reach below zero is read signed.
std::string OutsideValueText(const DeviceData& data, const ParameterRecord& record, int32_t raw,
                             ReportLanguage language = ReportLanguage::English);

// raw as a drive's value is shown outside the window (reports, drivedesk-cli): the display form, or the
// marked raw number when the code cannot hold it, so no value is ever shown as "DataBase ERROR!".
std::string DriveValueText(const DeviceData& data, const ParameterRecord& record, int32_t raw,
                           ReportLanguage language = ReportLanguage::English);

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
