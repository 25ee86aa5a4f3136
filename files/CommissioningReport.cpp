/*
 * Turns the values read from drives into a single HTML page. ReportStationFrom sorts a station's
 * readings into changed and unread codes and words the values at once; ReportHtml later lays the
 * finished strings out through StationSection, Row and Cell. The language is therefore given
 * twice, and the caller must pass the same one to both steps or the page mixes languages. The
 * value functions share OutsideValueText, which decides whether a raw number can be shown in its
 * display form at all. The only data kept between calls are the constant text tables and the
 * style.
 */
#include "files/CommissioningReport.h"

#include <ctime>

#include "devicedata/ParameterDisplay.h"
#include "devicedata/ValueFormat.h"

namespace {
// The report's fixed texts, in English and Chinese.
struct ReportTexts {
    // The tables below fill these fields by position and all are plain char pointers, so two texts
    // in the wrong order still compile. A new field needs its text at the same place in both
    // tables; a table that is one short leaves its last field null.
    const char* title;
    const char* project;
    const char* link;
    const char* readAt;
    const char* howMadeBefore;  // "Values read from the drives at "
    const char* howMadeMiddle;  // " over "
    const char* howMadeAfter;   // "; not from a file."
    const char* station;
    const char* deviceType;
    const char* softwareVersion;
    const char* notReadable;
    const char* changedHeading;
    const char* noneChanged;
    const char* code;
    const char* name;
    const char* value;
    const char* defaultValue;
    const char* unreadHeading;
    const char* reason;
};

constexpr ReportTexts kEnglish{
    "Commissioning report", "Project", "Link", "Read at", "Values read from the drives at ", " over ",
    "; not from a file.", "Station", "Device type", "Software version", "not readable",
    "Function codes changed from their defaults", "Every function code read holds its default.", "Code",
    "Name", "Value", "Default", "Function codes that could not be read", "Reason"};

constexpr ReportTexts kChinese{
    "调试报告", "工程", "通讯连接", "读取时间", "参数值于 ", " 经 ", " 从驱动器读取，而非来自文件。", "站号",
    "设备型号", "软件版本", "无法读取", "与出厂值不同的功能码", "已读取的功能码均为出厂值。", "功能码", "名称",
    "当前值", "出厂值", "无法读取的功能码", "原因"};

// Any value other than Chinese gets the English texts. The reference is to a constant table, so it
// stays valid for the whole run.
const ReportTexts& TextsOf(ReportLanguage language) {
    return language == ReportLanguage::Chinese ? kChinese : kEnglish;
}

// Codes whose limits reach below zero hold a signed 16-bit value.
int32_t SignedAsNeeded(const ParameterRecord& record, uint16_t raw) {
    // With a minimum of -100, raw 65236 becomes 65236 - 65536 = -300; with a minimum of 0 it stays
    // 65236.
    return record.minimum < 0 ? static_cast<int16_t>(raw) : static_cast<int32_t>(raw);
}

// ReportHtml puts this into the page unescaped, so it must remain plain style rules.
constexpr const char* kStyle =
    "body{font-family:sans-serif;font-size:10pt;margin:1.5em;}"
    "h1{font-size:16pt;}h2{font-size:13pt;margin-top:1em;}h3{font-size:11pt;}"
    "table{border-collapse:collapse;margin-bottom:1em;}"
    "th,td{border:1px solid #888;padding:2px 6px;text-align:left;}"
    "th{background:#e6e6e6;}";

// The text is escaped here, so callers pass it plain; escaping it beforehand would show the reader
// the escape codes. The tag goes in as it is and must be a fixed element name.
void Cell(std::string& html, const char* tag, const std::string& text) {
    html += std::string("<") + tag + ">" + HtmlEscaped(text) + "</" + tag + ">";
}

void Row(std::string& html, const char* tag, std::initializer_list<std::string> cells) {
    html += "<tr>";
    for (const std::string& cell : cells) Cell(html, tag, cell);
    html += "</tr>\n";
}

// Appends one station to the page. The table of changes gives way to a sentence when nothing
// changed, while the unread part, heading included, is left out when every code was read.
void StationSection(std::string& html, const ReportStation& station, const ReportTexts& t) {
    // Each station begins a page of its own when printed (and in the PDF).
    html += "<div>\n<h2 style=\"page-break-before:always\">" + HtmlEscaped(std::string(t.station) + " " + std::to_string(station.address)) +
            "</h2>\n<table>\n";
    Row(html, "td", {t.deviceType, station.deviceType});
    Row(html, "td", {t.softwareVersion, station.softwareVersion.empty() ? t.notReadable : station.softwareVersion});
    html += "</table>\n";
    Cell(html, "h3", t.changedHeading);
    html += "\n";
    if (station.changes.empty()) {
        Cell(html, "p", t.noneChanged);
    } else {
        html += "<table>\n";
        Row(html, "th", {t.code, t.name, t.value, t.defaultValue});
        for (const ReportChange& change : station.changes) {
            Row(html, "td", {change.code, change.name, change.value, change.defaultValue});
        }
        html += "</table>\n";
    }
    if (!station.unread.empty()) {
        Cell(html, "h3", t.unreadHeading);
        html += "\n<table>\n";
        Row(html, "th", {t.code, t.name, t.reason});
        for (const ReportUnread& unread : station.unread) Row(html, "td", {unread.code, unread.name, unread.reason});
        html += "</table>\n";
    }
    html += "</div>\n";
}
}  // namespace

std::string HtmlEscaped(const std::string& text) {
    // Works byte by byte on UTF-8: the five escaped characters are ASCII and never occur inside a
    // multi-byte character, so Chinese text passes through whole. The reserve is only a first
    // guess, as each escape makes the text longer.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The match is exact, so "EN" is refused, and language keeps its earlier value on failure.
bool ParseReportLanguage(const std::string& text, ReportLanguage& language) {
    if (text == "en") language = ReportLanguage::English;
    else if (text == "cn") language = ReportLanguage::Chinese;
    else return false;
    return true;
}

// An empty result means "show the value normally", which is how DriveValueText and ReportValueText
// use it. Select-list codes are judged by their entries alone; the limits count only for codes
// without a list.
std::string OutsideValueText(const DeviceData& data, const ParameterRecord& record, int32_t raw,
                             ReportLanguage language) {
    const bool cn = language == ReportLanguage::Chinese;
    // A register holds 16 bits; a code whose limits reach below zero reads them signed.
    if (record.minimum < 0 && raw > 0x7FFF && raw <= 0xFFFF) raw = static_cast<int16_t>(raw);
    const std::string number = std::to_string(raw);
    const auto entries = data.SelectTexts(record.registerAddress);
    if (!entries.empty()) {
        // The test for a negative raw comes first because the cast would turn it into a huge
        // position. With four entries, 0 to 3 are accepted and 4 gives "4 (not in the list)".
        if (raw >= 0 && static_cast<std::size_t>(raw) < entries.size()) return {};
        return number + (cn ? "（不在列表中）" : " (not in the list)");
    }
    const bool outside = raw < record.minimum || raw > record.maximum;
    const std::optional<std::string> shown =
        FormatRawValue(record.formatCode, raw, record.minimum, record.maximum);
    // A value inside the limits is still marked when the formatter gives nothing back or gives its
    // error text; otherwise that error text would reach the reader.
    if (!outside && !(shown && *shown == kDataBaseError)) return {};
    // "0-500", but "-100 to 100" where a dash would read as a minus.
    const char* between = record.minimum >= 0 ? "-" : (cn ? " 至 " : " to ");
    const std::string limits = std::to_string(record.minimum) + between + std::to_string(record.maximum);
    return number + (cn ? "（超出范围 " + limits + "）" : " (outside " + limits + ")");
}

std::string DriveValueText(const DeviceData& data, const ParameterRecord& record, int32_t raw,
                           ReportLanguage language) {
    std::string outside = OutsideValueText(data, record, raw, language);
    if (!outside.empty()) return outside;
    // OutsideValueText received raw by value, so its sign conversion did not change this copy and
    // has to be repeated before display.
    if (record.minimum < 0 && raw > 0x7FFF && raw <= 0xFFFF) raw = static_cast<int16_t>(raw);
    return DisplayParameterValue(data, record, raw);
}

// The unit is added only to a value in display form; a marked number returns before that.
std::string ReportValueText(const DeviceData& data, const ParameterRecord& record, uint16_t raw,
                            ReportLanguage language) {
    std::string outside = OutsideValueText(data, record, SignedAsNeeded(record, raw), language);
    if (!outside.empty()) return outside;
    std::string text = DisplayParameterValue(data, record, SignedAsNeeded(record, raw));
    if (!record.extraText.empty()) text += " " + record.extraText;
    return text;
}

// Fills the address and the two lists only; deviceType and softwareVersion stay empty for the
// caller to set. Every reading must point to a record, since it is dereferenced unchecked.
ReportStation ReportStationFrom(int address, const DeviceData& data, const std::vector<CodeReading>& readings,
                                ReportLanguage language) {
    ReportStation station;
    station.address = address;
    for (const CodeReading& reading : readings) {
        const ParameterRecord& record = *reading.record;
        if (!reading.read) {
            station.unread.push_back({record.functionCode, record.name, reading.failure});
            continue;
        }
        // Registers are compared as unsigned 16-bit values, so a negative default has to be cut to
        // the same form: -300 becomes 65236 and equals the register that holds it. Without the
        // mask's 16-bit result such a code would be listed as changed although it holds its
        // default.
        const auto initial = static_cast<uint16_t>(record.initialValue & 0xFFFF);
        if (reading.value == initial) continue;
        station.changes.push_back({record.functionCode, record.name,
                                   ReportValueText(data, record, reading.value, language),
                                   ReportValueText(data, record, initial, language)});
    }
    return station;
}

std::string ReportLinkText(const ReportLink& link, ReportLanguage language) {
    const bool cn = language == ReportLanguage::Chinese;
    switch (link.kind) {
        case ReportLink::Kind::Can:
            return (cn ? "CAN " : "CAN ") + link.canBackend + ", " + std::to_string(link.canRateK) +
                   (cn ? " kbit/s, 适配器 " : " kbit/s, adapter ") + link.adapter;
        case ReportLink::Kind::Usb:
            return "USB";
        case ReportLink::Kind::Serial:
            // Serial leaves the switch and is worded below.
            break;
    }
    if (cn) {
        return "串口 " + link.port + ", 波特率 " + std::to_string(link.baudRate) + ", 校验 " +
               std::string(1, link.parity) + ", 数据位 " + std::to_string(link.dataBits) + ", 停止位 " +
               std::to_string(link.stopBits);
    }
    return "serial " + link.port + ", " + std::to_string(link.baudRate) + " baud, parity " +
           std::string(1, link.parity) + ", " + std::to_string(link.dataBits) + " data bits, " +
           std::to_string(link.stopBits) + (link.stopBits == 1 ? " stop bit" : " stop bits");
}

std::string ReportTimeText(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's own struct, whereas localtime shares one buffer between
    // threads. The text takes 19 characters and a terminator, which fit in the 32 bytes.
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string ReportHtml(const CommissioningReport& report, ReportLanguage language) {
    const ReportTexts& t = TextsOf(language);
    // Worded once and used in both the table and the sentence below it, so the two cannot differ.
    const std::string link = ReportLinkText(report.link, language);
    std::string html = "<!DOCTYPE html>\n<html lang=\"";
    html += language == ReportLanguage::Chinese ? "zh-CN" : "en";
    html += "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscaped(t.title) + "</title>\n<style>" + kStyle +
            "</style>\n</head>\n<body>\n";
    Cell(html, "h1", t.title);
    html += "\n<table>\n";
    if (!report.project.empty()) Row(html, "td", {t.project, report.project});
    Row(html, "td", {t.link, link});
    Row(html, "td", {t.readAt, report.readAt});
    html += "</table>\n";
    Cell(html, "p", t.howMadeBefore + report.readAt + t.howMadeMiddle + link + t.howMadeAfter);
    html += "\n";
    for (const ReportStation& station : report.stations) StationSection(html, station, t);
    html += "</body>\n</html>\n";
    return html;
}
