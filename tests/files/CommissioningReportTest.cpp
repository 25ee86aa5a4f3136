// The commissioning report: which codes it lists, how it words them, and that its HTML stays HTML.
#include <gtest/gtest.h>

#include <chrono>

#include "files/CommissioningReport.h"

namespace {
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Counts matches that don't overlap, because the search resumes behind the whole match: "aaaa"
// holds "aa" twice, not three times. The part must not be empty, as an empty match would never
// move the search forward.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A small database: a frequency in 0.01 Hz, a select list, a signed code and a plain number.
class ReportDatabase {
public:
    // The select list items carry register address 1, the address of F00.01, and that ties them to
    // this code. Their order of appending gives the raw values: 0 is Keypad, 1 is Terminal, 2 is
    // Communication. Moving an item changes what the tests below must expect.
    ReportDatabase() {
        frequency = Add("F00.05", "Keypad set frequency", 5, "0.01", 0, 50000, 5000, "Hz");
        source = Add("F00.01", "Run command source", 1, "1", 0, 2, 0, "");
        // The name holds markup characters on purpose, for the escaping test. The negative minimum
        // makes the report read this register as signed.
        offset = Add("F02.03", "Offset <A&B>", 0x203, "1", -100, 100, -5, "%");
        count = Add("F03.00", "Pulse count", 0x300, "1", 0, 9999, 10, "");
        for (const char* text : {"Keypad", "Terminal", "Communication"}) {
            auto item = std::make_unique<SelectListRecord>();
            item->registerAddress = 1;
            item->text = text;
            data.selectList.Append(std::move(item));
        }
    }

    // The record moves into the device data, which owns it from then on. The returned pointer is
    // the way the tests name a record, and it stays usable only while this database lives.
    const ParameterRecord* Add(const char* code, const char* name, int32_t address, const char* format,
                               int32_t minimum, int32_t maximum, int32_t initial, const char* unit) {
        auto record = std::make_unique<ParameterRecord>();
        record->functionCode = code;
        record->name = name;
        record->registerAddress = address;
        record->formatCode = format;
        record->minimum = minimum;
        record->maximum = maximum;
        record->initialValue = initial;
        record->extraText = unit;
        return data.parameters.Append(std::move(record));
    }

    DeviceData data;
    const ParameterRecord* frequency;
    const ParameterRecord* source;
    const ParameterRecord* offset;
    const ParameterRecord* count;
};

// Keeps the low 16 bits, as a register would: -20 becomes 0xFFEC, or 65516. The sign is lost here,
// and the report has to win it back from the limits of the code.
CodeReading Read(const ParameterRecord* record, int32_t value) {
    return {record, true, static_cast<uint16_t>(value & 0xFFFF), {}};
}
// The raw value 0 is only a filler. The false flag makes the reading count as failed, and the
// reason ends up in the station's unread list.
CodeReading Unread(const ParameterRecord* record, const char* why) {
    return {record, false, 0, why};
}
}  // namespace

// Four readings cover the outcomes: F00.01 equals its default 0 and is listed nowhere, two codes
// differ from theirs, and one could not be read. The frequency shows the scaling by 0.01, so raw
// 3000 against 5000 reads as 30.00 Hz against 50.00 Hz.
TEST(CommissioningReport, ListsExactlyTheCodesAwayFromTheirDefaultsAndTheUnreadOnes) {
    ReportDatabase db;
    const ReportStation station = ReportStationFrom(
        7, db.data,
        {Read(db.frequency, 3000), Read(db.source, 0), Read(db.offset, -20), Unread(db.count, "exception 2")});

    EXPECT_EQ(station.address, 7);
    // The sizes are asserted, not just expected, since the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(station.changes.size(), 2u);
    EXPECT_EQ(station.changes[0].code, "F00.05");
    EXPECT_EQ(station.changes[0].value, "30.00 Hz");
    EXPECT_EQ(station.changes[0].defaultValue, "50.00 Hz");
    EXPECT_EQ(station.changes[1].code, "F02.03");
    EXPECT_EQ(station.changes[1].value, "-20 %") << "a code with negative limits reads signed";
    EXPECT_EQ(station.changes[1].defaultValue, "-5 %");
    ASSERT_EQ(station.unread.size(), 1u);
    EXPECT_EQ(station.unread[0].code, "F03.00");
    EXPECT_EQ(station.unread[0].reason, "exception 2");
}

TEST(CommissioningReport, ValuesShowTheirSelectTextOrFormatAndUnit) {
    ReportDatabase db;
    struct Case {
        const ParameterRecord* record;
        uint16_t raw;
        const char* shown;
    };
    // Raw 0xFFFF reads as -1 only because F02.03 has a negative minimum. F03.00 has no unit, so
    // its text must end at the number without a trailing space.
    for (const Case& c : std::vector<Case>{{db.source, 2, "Communication"},
                                           {db.frequency, 12345, "123.45 Hz"},
                                           {db.offset, 0xFFFF, "-1 %"},
                                           {db.count, 42, "42"}}) {
        EXPECT_EQ(ReportValueText(db.data, *c.record, c.raw), c.shown) << c.record->functionCode;
    }
}

TEST(CommissioningReport, HtmlEscapesEveryTextAndFetchesNothing) {
    ReportDatabase db;
    CommissioningReport report;
    report.project = "Line <3> & \"press\"";
    report.link.port = "/dev/ttyUSB0";
    report.link.baudRate = 115200;
    report.link.parity = 'E';
    report.readAt = "2026-12-16 16:45:03";
    report.stations.push_back(ReportStationFrom(2, db.data, {Read(db.offset, 7), Unread(db.count, "no answer")}));
    // The device type is set afterwards because ReportStationFrom takes only the address, the
    // device data and the readings. The software version stays unset, which is what makes the
    // report say "not readable" for it below.
    report.stations.back().deviceType = "DD300 <Inverter>";

    const std::string html = ReportHtml(report, ReportLanguage::English);
    EXPECT_TRUE(Contains(html, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(Contains(html, "Line &lt;3&gt; &amp; &quot;press&quot;"));
    EXPECT_TRUE(Contains(html, "Offset &lt;A&amp;B&gt;"));
    EXPECT_TRUE(Contains(html, "DD300 &lt;Inverter&gt;"));
    EXPECT_FALSE(Contains(html, "<Inverter>"));
    EXPECT_FALSE(Contains(html, "<A&B>"));
    // These are the ways a page could load or link to something outside itself, so the report must
    // stay complete when opened without a network.
    for (const char* outside : {"<script", "http:", "https:", "src=", "href=", "@import", "url("}) {
        EXPECT_FALSE(Contains(html, outside)) << outside;
    }
    // The test sets port, baud rate and parity only. The 8 data bits and 1 stop bit come from the
    // defaults of the link, so changing those defaults breaks this sentence too.
    EXPECT_TRUE(Contains(html, "Values read from the drives at 2026-12-16 16:45:03 over serial /dev/ttyUSB0, "
                               "115200 baud, parity E, 8 data bits, 1 stop bit; not from a file."));
    EXPECT_TRUE(Contains(html, "<td>F03.00</td><td>Pulse count</td><td>no answer</td>"));
    EXPECT_TRUE(Contains(html, "<td>Software version</td><td>not readable</td>"));
}

TEST(CommissioningReport, BothLanguagesWordTheWholeReport) {
    ReportDatabase db;
    CommissioningReport report;
    report.link.port = "COM1";
    report.readAt = "2026-12-16 08:00:00";
    // A value of 11 against the default of 10 gives each station one change to list.
    for (int address : {1, 2, 3}) report.stations.push_back(ReportStationFrom(address, db.data, {Read(db.count, 11)}));

    struct Case {
        ReportLanguage language;
        std::vector<std::string> texts;
    };
    // The Chinese sentence also pins the link defaults, 9600 baud and parity N, because only the
    // port was filled in.
    for (const Case& c : std::vector<Case>{
             {ReportLanguage::English,
              {"<html lang=\"en\">", "Commissioning report", "Station 2", "Device type",
               "Function codes changed from their defaults", "not readable", "; not from a file."}},
             {ReportLanguage::Chinese,
              {"<html lang=\"zh-CN\">", "调试报告", "站号 2", "设备型号", "与出厂值不同的功能码", "无法读取",
               "参数值于 2026-12-16 08:00:00 经 串口 COM1, 波特率 9600, 校验 N, 数据位 8, 停止位 1 "
               "从驱动器读取，而非来自文件。"}}}) {
        const std::string html = ReportHtml(report, c.language);
        for (const std::string& text : c.texts) EXPECT_TRUE(Contains(html, text)) << text;
        EXPECT_EQ(Count(html, "page-break-before:always"), 3u) << "each station starts a page";
    }
    // Looks for an English heading left over in the Chinese page, which the search for Chinese
    // texts alone would not notice.
    EXPECT_FALSE(Contains(ReportHtml(report, ReportLanguage::Chinese), "Commissioning report"));
}

TEST(CommissioningReport, LinkInWordsForEveryLinkAndLanguageNamesIt) {
    ReportLink can;
    can.kind = ReportLink::Kind::Can;
    can.canBackend = "slcan:/dev/pts/4";
    can.canRateK = 500;
    can.adapter = "USBCAN2";
    EXPECT_EQ(ReportLinkText(can, ReportLanguage::English), "CAN slcan:/dev/pts/4, 500 kbit/s, adapter USBCAN2");
    ReportLink usb;
    // The USB link gets no further settings, and its text is the bare name without commas or empty
    // fields.
    usb.kind = ReportLink::Kind::Usb;
    EXPECT_EQ(ReportLinkText(usb, ReportLanguage::Chinese), "USB");

    // Starts as English so that the change to Chinese can only come from the parser.
    ReportLanguage language = ReportLanguage::English;
    EXPECT_TRUE(ParseReportLanguage("cn", language));
    EXPECT_EQ(language, ReportLanguage::Chinese);
    EXPECT_FALSE(ParseReportLanguage("de", language));
    // The clock differs on each run, so only the length is checked: 10 characters for the date, a
    // space and 8 for the time, as in "2026-12-16 16:45:03".
    EXPECT_EQ(ReportTimeText(std::chrono::system_clock::now()).size(), 19u);
}

namespace {
// A drive value and how the report shows it in each language.
struct OutsideCase {
    const char* name;
    // A pointer to a member, since the cases are built before a ReportDatabase exists. The test
    // applies it to its own database with db.*c.record.
    const ParameterRecord* ReportDatabase::*record;
    int32_t raw;  // as the register holds it
    const char* english;
    const char* chinese;
};

class ReportValueOfTheDrive : public ::testing::TestWithParam<OutsideCase> {};

// Sends one value down two paths, straight through ReportValueText and through a whole station and
// its HTML, and expects the same text from both.
TEST_P(ReportValueOfTheDrive, ShowsTheRawNumberMarkedWhenTheCodeCannotHoldIt) {
    const OutsideCase& c = GetParam();
    ReportDatabase db;
    const ParameterRecord& record = *(db.*c.record);
    const auto raw = static_cast<uint16_t>(c.raw & 0xFFFF);
    EXPECT_EQ(ReportValueText(db.data, record, raw, ReportLanguage::English), c.english);
    EXPECT_EQ(ReportValueText(db.data, record, raw, ReportLanguage::Chinese), c.chinese);

    // The report lists it as a change with that text, never as a database error.
    const ReportStation station =
        ReportStationFrom(4, db.data, {Read(&record, c.raw)}, ReportLanguage::Chinese);
    // Holds for the values within the limits too, since they also differ from their defaults:
    // 12345 against 5000, 2 against 0 and -1 against -5. A new case that equals its default would
    // fail here.
    ASSERT_EQ(station.changes.size(), 1u);
    EXPECT_EQ(station.changes[0].value, c.chinese);
    CommissioningReport report;
    // No language is passed, so the station is worded in the default one, and the English text
    // expected below depends on that default.
    report.stations.push_back(ReportStationFrom(4, db.data, {Read(&record, c.raw)}));
    const std::string html = ReportHtml(report, ReportLanguage::English);
    EXPECT_FALSE(Contains(html, "DataBase ERROR")) << html;
    EXPECT_TRUE(Contains(html, HtmlEscaped(c.english))) << html;
}

// A number outside the limits is shown raw, without scaling or unit: 65535 stays 65535 and does
// not become 655.35 Hz. The minimum decides the sign: -256 travels as 0xFF00 and reads as -256 for
// F02.03, while 65535 stays positive for F00.05, whose minimum is 0. For the list the entries set
// the bound: three of them cover 0 to 2, so 3 is the first value past the end.
INSTANTIATE_TEST_SUITE_P(
    Values, ReportValueOfTheDrive,
    ::testing::Values(
        OutsideCase{"AboveTheMaximum", &ReportDatabase::frequency, 65535, "65535 (outside 0-50000)",
                    "65535（超出范围 0-50000）"},
        OutsideCase{"JustAboveTheMaximum", &ReportDatabase::frequency, 50001, "50001 (outside 0-50000)",
                    "50001（超出范围 0-50000）"},
        OutsideCase{"PlainNumberAboveTheMaximum", &ReportDatabase::count, 10000, "10000 (outside 0-9999)",
                    "10000（超出范围 0-9999）"},
        OutsideCase{"SignedBelowTheMinimum", &ReportDatabase::offset, -256, "-256 (outside -100 to 100)",
                    "-256（超出范围 -100 至 100）"},
        OutsideCase{"SignedAboveTheMaximum", &ReportDatabase::offset, 0x7FFF, "32767 (outside -100 to 100)",
                    "32767（超出范围 -100 至 100）"},
        OutsideCase{"PastTheListsEnd", &ReportDatabase::source, 3, "3 (not in the list)", "3（不在列表中）"},
        OutsideCase{"FarPastTheListsEnd", &ReportDatabase::source, 65535, "65535 (not in the list)",
                    "65535（不在列表中）"},
        OutsideCase{"WithinTheLimits", &ReportDatabase::frequency, 12345, "123.45 Hz", "123.45 Hz"},
        OutsideCase{"AnEntryOfTheList", &ReportDatabase::source, 2, "Communication", "Communication"},
        OutsideCase{"SignedWithinTheLimits", &ReportDatabase::offset, -1, "-1 %", "-1 %"}),
    [](const ::testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

// Unlike ReportValueText this form leaves the unit out: raw 5000 gives "50.00" and not "50.00 Hz".
// The raw values go in without a mask, and 0xFF00, or 65280, must still read as -256.
TEST(DriveValueText, MarksWhatTheCodeCannotHoldAndOtherwiseShowsTheDisplayForm) {
    ReportDatabase db;
    struct Case {
        const ParameterRecord* record;
        int32_t raw;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{{db.frequency, 65535, "65535 (outside 0-50000)"},
                                           {db.frequency, 5000, "50.00"},
                                           {db.source, 7, "7 (not in the list)"},
                                           {db.source, 1, "Terminal"},
                                           {db.offset, 0xFFFF, "-1"},
                                           {db.offset, 0xFF00, "-256 (outside -100 to 100)"}}) {
        EXPECT_EQ(DriveValueText(db.data, *c.record, c.raw), c.shown) << c.record->functionCode << " " << c.raw;
        // A parenthesis appears only in the expected texts that carry a mark. OutsideValueText
        // must therefore be empty for exactly the values the code can hold.
        EXPECT_EQ(OutsideValueText(db.data, *c.record, c.raw).empty(), std::string(c.shown).find('(') == std::string::npos);
    }
}
}  // namespace
