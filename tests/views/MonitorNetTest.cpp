/*
 * Checks the monitor page, which shows a group of lists and buttons for each station on a bus.
 * Inverter makes a station from a DeviceShape, Build adds it to the station list and has the view
 * build its group, and the tests then read the group's rows and buttons. Values and state bits
 * come in by ShowValue and ShowStateBit, addressed by group id and row number, while hooks carry
 * ticks, removals and presses back out. The layout and wheel tests place the view themselves,
 * since its size decides how groups are arranged and what can scroll.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "TestApplication.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/StationEntry.h"
#include "devicedata/StationList.h"
#include "layers/StationPresence.h"
#include "ui/CheckBox.h"
#include "views/MonitorList.h"
#include "views/MonitorNet.h"
#include "views/StationIcon.h"

namespace {

constexpr uint32_t kStateRegister = 0x2100;
constexpr uint32_t kFrequencyRegister = 0x1001;
constexpr uint32_t kAlarmRegister = 0x2200;

// Each field takes away or adds one part of the device, so a test names just what differs from a
// complete one.
struct DeviceShape {
    bool alarm = true;
    bool settings = true;
    bool stateWords = true;
    bool secondStateRegister = false;
    std::string frequencyDisplay;  // the monitored value's own format and unit, e.g. "0.01 Hz"
    // A function code at the frequency register: its format code (none without one), unit and maximum.
    const char* frequencyCodeFormat = nullptr;
    const char* frequencyCodeUnit = "";
    int32_t frequencyCodeMaximum = 65535;
    int extraValues = 0;  // more monitored values after the frequency, so the value list can scroll
};

std::unique_ptr<StationEntry> Inverter(int32_t address, DeviceShape shape = {}) {
    DeviceDescription description;
    description.kind = "Inventer";
    auto entry = std::make_unique<StationEntry>(description);
    DeviceData& data = entry->Data();
    if (shape.stateWords) {
        data.stateWords.Append(
            std::make_unique<StateWordRecord>(StateWordRecord{kStateRegister, 0x0004, "Ready", 1}));
        // Moving the second state word to the next register, 0x2101, makes the state words
        // disagree about where they are read.
        data.stateWords.Append(std::make_unique<StateWordRecord>(StateWordRecord{
            shape.secondStateRegister ? kStateRegister + 1 : kStateRegister, 3, "Stopped", 0}));
    }
    data.monitorParams.Append(std::make_unique<MonitorParamRecord>(
        MonitorParamRecord{kFrequencyRegister, "Output frequency", shape.frequencyDisplay}));
    for (int i = 0; i < shape.extraValues; ++i) {
        // The extra values take the registers after the frequency's: 0x1002, 0x1003 and so on.
        data.monitorParams.Append(std::make_unique<MonitorParamRecord>(MonitorParamRecord{
            static_cast<int32_t>(kFrequencyRegister) + 1 + i, "Value " + std::to_string(i), ""}));
    }
    if (shape.frequencyCodeFormat != nullptr) {
        auto code = std::make_unique<ParameterRecord>();
        code->functionCode = "F00.01";
        code->registerAddress = kFrequencyRegister;
        code->formatCode = shape.frequencyCodeFormat;
        code->extraText = shape.frequencyCodeUnit;
        code->maximum = shape.frequencyCodeMaximum;
        auto group = std::make_unique<ParameterGroup>();
        group->code = "F00";
        // The group and the code point at each other without owning. The device data takes
        // ownership of both further down; moving a unique_ptr leaves the object where it is, so
        // these pointers stay valid. They must be taken before the moves, which empty the local
        // ones.
        group->parameters.push_back(code.get());
        code->group = group.get();
        data.parameters.Append(std::move(code));
        data.groups.Append(std::move(group));
    }
    if (shape.alarm)
        data.alarmWords.Append(
            std::make_unique<AlarmWordRecord>(AlarmWordRecord{kAlarmRegister, "Fault code", 0xFFFF}));
    data.operateWords.Append(
        std::make_unique<OperateWordRecord>(OperateWordRecord{0x2000, 1, "Forward run"}));
    data.operateWords.Append(std::make_unique<OperateWordRecord>(OperateWordRecord{0x2000, 6, "Stop"}));
    if (shape.settings) {
        auto setting = std::make_unique<SelfDefRecord>();
        setting->name = "Frequency setpoint";
        setting->formatCode = "0.01";
        setting->registerAddress = 0x2001;
        setting->maximum = 50000;
        data.selfDefs.Append(std::move(setting));
    }
    entry->SetStation(address);
    return entry;
}

class MonitorNetView : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        // Texts are found by their place in the table: the twentieth is the caption of the alarm
        // row, and the rest just need to be there.
        for (int id = 1; id <= 20; ++id) texts.Append(id == 20 ? "Alarm code" : "Write");
        manager.Init(&host);
        view = new MonitorNet(presence, stations, texts);
        view->SetManager(&manager, nullptr);
        view->setParent(&host);
    }
    // The view is a child of the host, but the host is declared before the presence, the stations
    // and the texts and so is destroyed after them. Deleting the view here ends it while the
    // objects it was built on still exist, and also takes it off the host's list of children.
    void TearDown() override { delete view; }

    // The station must be in the list before its group is built, because the view is given just
    // the address. The optional result receives the build code: 1 for a complete device, 2 without
    // settings, 3 when the state words lie on two registers.
    InventerMonitorGroup* Build(int32_t address, DeviceShape shape = {}, int* result = nullptr) {
        stations.Append(Inverter(address, shape));
        const int built = view->BuildMonitorGroup(1, address);
        if (result != nullptr) *result = built;
        return view->FindGroup(address);
    }
    MonitorListElement* Row(InventerMonitorGroup* group, MonitorList* list, int index) {
        // A wrong index makes at() throw, so the test fails instead of reading past the rows.
        return group->Rows(list).at(static_cast<size_t>(index));
    }
    // Works through the row's own tick box, so the poll hook fires as it would for a user's tick.
    void Poll(MonitorListElement* row, bool on) {
        dynamic_cast<ui::CheckBox*>(row->GetItemAt(MonitorListElement::kPollChild))->SetCheck(on);
    }

    // A QWidget needs a QApplication, so this line must stay ahead of the host.
    QApplication& app = TestApplication();
    QWidget host;
    ui::PaintManager manager;
    StationPresence presence;
    StationList stations;
    LanguageTable texts;
    MonitorNet* view = nullptr;
};

TEST_F(MonitorNetView, ACompleteDeviceBuildsEveryPart) {
    int result = 0;
    InventerMonitorGroup* group = Build(7, {}, &result);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(group->GetClass(), "InventerMonitorGroupUI");
    EXPECT_EQ(group->GetFixedWidth(), InventerMonitorGroup::kWidth);
    EXPECT_EQ(group->GetFixedHeight(), 500);
    EXPECT_EQ(group->Rows(group->StateWordList()).size(), 2u);
    // Two rows: the one monitored value and the alarm row behind it.
    ASSERT_EQ(group->Rows(group->ValueList()).size(), 2u);
    EXPECT_EQ(group->Rows(group->SettingList()).size(), 1u);
    ASSERT_EQ(group->RunButtons().size(), 2u);
    EXPECT_EQ(group->RunButtons()[1]->GetText(), "Stop");
    EXPECT_EQ(group->RunButtons()[1]->accessibleDescription(), "MonitorNet/7/run/Stop");
    MonitorListElement* frequency = Row(group, group->ValueList(), 0);
    // The description is built from the station address, the register in hexadecimal without a
    // prefix, and the name. Tests and tools can find a row by it whatever it shows.
    EXPECT_EQ(frequency->accessibleDescription(), "MonitorNet/7/1001/Output frequency");
    EXPECT_EQ(Row(group, group->StateWordList(), 0)->accessibleDescription(), "MonitorNet/7/2100/Ready");
    // Before the first value arrives a row shows a single blank, not an empty text.
    EXPECT_EQ(frequency->ValueText(), " ");
}

TEST_F(MonitorNetView, StateWordsOnTwoRegistersGiveResult3AndEmptyLists) {
    int result = 0;
    InventerMonitorGroup* group = Build(1, {.secondStateRegister = true}, &result);
    // The group still exists, but building ends at the state words: the value list stays empty
    // too, although this device has a monitored value.
    EXPECT_EQ(result, 3);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->Rows(group->StateWordList()).empty());
    EXPECT_TRUE(group->Rows(group->ValueList()).empty());
}

TEST_F(MonitorNetView, ADeviceWithoutSettingsGivesResult2) {
    int result = 0;
    InventerMonitorGroup* group = Build(1, {.settings = false}, &result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(group->Rows(group->StateWordList()).size(), 2u);
    // The device does have two operate words, yet without settings no run buttons are made. The
    // state rows are there, and the group stays in the view.
    EXPECT_TRUE(group->RunButtons().empty());
    EXPECT_EQ(view->Groups().size(), 1u);
}

TEST_F(MonitorNetView, TheAlarmRowComesOnlyWithAlarmWords) {
    InventerMonitorGroup* withAlarm = Build(1);
    InventerMonitorGroup* without = Build(2, {.alarm = false});
    ASSERT_EQ(withAlarm->Rows(withAlarm->ValueList()).size(), 2u);
    EXPECT_EQ(Row(withAlarm, withAlarm->ValueList(), 1)->GetRegisterAddress(), kAlarmRegister);
    // The row's name comes from the language table and not from the alarm record, whose own text
    // is "Fault code".
    EXPECT_EQ(Row(withAlarm, withAlarm->ValueList(), 1)->accessibleDescription(),
              "MonitorNet/1/2200/Alarm code");
    EXPECT_EQ(without->Rows(without->ValueList()).size(), 1u);
}

struct ValueDisplayCase {
    const char* name;
    std::string ownDisplay;
    const char* codeFormat;  // the function code at the same register; none without one
    const char* codeUnit;
    uint16_t raw;
    const char* shown;
};

// Takes WithParamInterface and not TestWithParam, because the fixture already derives from
// ::testing::Test and a second such base would be ambiguous.
class MonitorValueDisplay : public MonitorNetView, public ::testing::WithParamInterface<ValueDisplayCase> {};

TEST_P(MonitorValueDisplay, ShowsTheValueInTheDatabasesFormat) {
    const ValueDisplayCase& c = GetParam();
    DeviceShape shape;
    shape.frequencyDisplay = c.ownDisplay;
    shape.frequencyCodeFormat = c.codeFormat;
    shape.frequencyCodeUnit = c.codeUnit;
    // The function code's limits bound what may be written, not what the drive reports.
    shape.frequencyCodeMaximum = 5000;
    InventerMonitorGroup* group = Build(4, shape);
    // Values are addressed by this group id, 21, and not by the station address 4. The row must
    // also be ticked, or it would ignore the value.
    group->SetGroupId(21);
    MonitorListElement* frequency = Row(group, group->ValueList(), 0);
    Poll(frequency, true);
    view->ShowValue(21, 0, c.raw);
    EXPECT_EQ(frequency->ValueText(), c.shown);
    // The controls keep their names whatever they show.
    EXPECT_EQ(frequency->GetItemAt(MonitorListElement::kValueLabelChild)->accessibleDescription(),
              "MonitorNet/4/1001/Output frequency/value");
}

// The value's own format comes first, then that of the function code at the same register, then
// plain decimal. "0.01 Hz" with raw 25000 gives 25000 * 0.01 = 250.00 and keeps two decimals. "Hz"
// alone has no scale, so the function code's format is used; if that is unreadable as well, the
// raw number is shown without a unit.
INSTANTIATE_TEST_SUITE_P(
    Formats, MonitorValueDisplay,
    ::testing::Values(
        ValueDisplayCase{"OwnScaleAndUnit", "0.01 Hz", nullptr, "", 25000, "250.00 Hz"},
        ValueDisplayCase{"OwnDecimalAndUnit", "1 rpm", nullptr, "", 1500, "1500 rpm"},
        ValueDisplayCase{"OwnScaleWithoutUnit", "0.1", nullptr, "", 385, "38.5"},
        ValueDisplayCase{"FunctionCodeOfTheSameRegister", "", "0.1", "V", 3800, "380.0 V"},
        ValueDisplayCase{"OwnEntryBeforeTheFunctionCode", "0.01 Hz", "1", "rpm", 25000, "250.00 Hz"},
        ValueDisplayCase{"ForeignOwnTextFallsBackToTheFunctionCode", "Hz", "0.01", "Hz", 25000, "250.00 Hz"},
        ValueDisplayCase{"NoFormatAnywhereIsPlainDecimal", "", nullptr, "", 25000, "25000"},
        ValueDisplayCase{"ForeignFormatsArePlainDecimal", "x Hz", "abc", "Hz", 25000, "25000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorNetView, StationAddress125ShowsTheDigits125) {
    InventerMonitorGroup* group = Build(125);
    ui::Container* digits = group->AddressDigits();
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->GetItemAt(0)->GetBkImage(), StationIcon::DigitImage(1));
    EXPECT_EQ(digits->GetItemAt(1)->GetBkImage(), StationIcon::DigitImage(2));
    EXPECT_EQ(digits->GetItemAt(2)->GetBkImage(), StationIcon::DigitImage(5));
}

TEST_F(MonitorNetView, RowsShowWhatTheLayerDecidedForTheirGroupOnly) {
    InventerMonitorGroup* first = Build(1);
    InventerMonitorGroup* second = Build(2);
    // The ids differ from the addresses 1 and 2, so a mix-up of the two would show.
    first->SetGroupId(11);
    second->SetGroupId(12);
    MonitorListElement* firstFrequency = Row(first, first->ValueList(), 0);
    MonitorListElement* secondFrequency = Row(second, second->ValueList(), 0);
    Poll(firstFrequency, true);
    Poll(secondFrequency, true);
    view->ShowValue(12, 0, 5000);
    view->ShowStateBit(12, 1, true);
    // This row has neither a format of its own nor a function code, so the raw number appears
    // unchanged.
    EXPECT_EQ(secondFrequency->ValueText(), "5000");
    EXPECT_TRUE(Row(second, second->StateWordList(), 1)->IsIndicatorOn());
    EXPECT_EQ(firstFrequency->ValueText(), " ");
    EXPECT_FALSE(Row(first, first->StateWordList(), 1)->IsIndicatorOn());
    view->ShowStateBit(12, 1, false);
    EXPECT_FALSE(Row(second, second->StateWordList(), 1)->IsIndicatorOn());
    // An unticked row keeps its last text when a late value comes; ticked again it shows it unsigned.
    Poll(secondFrequency, false);
    view->ShowValue(12, 0, 0xFFFF);
    EXPECT_EQ(secondFrequency->ValueText(), "5000");
    Poll(secondFrequency, true);
    view->ShowValue(12, 0, 0xFFFF);
    EXPECT_EQ(secondFrequency->ValueText(), "65535");
    // A group or row that has gone meanwhile is skipped.
    view->RemoveGroup(second);
    view->ShowValue(12, 0, 1);
    // Row 9 lies beyond the two state rows and row -1 before the first value; both calls must
    // leave the group as it is.
    view->ShowStateBit(11, 9, true);
    view->ShowValue(11, -1, 1);
    EXPECT_EQ(firstFrequency->ValueText(), " ");
}

TEST_F(MonitorNetView, TickBoxesAndRemovalsReachTheHooks) {
    std::vector<std::pair<int, bool>> pollChanges;
    std::vector<int32_t> removed;
    // The hooks go by position: the second reports a removal, the third a change of a tick box.
    // They are set before the groups are built. The removal hook reads the station address, so the
    // group must still be alive when it is called.
    view->SetGroupHooks({{},
                         [&](InventerMonitorGroup* group) { removed.push_back(group->GetStationAddress()); },
                         [&](InventerMonitorGroup*, int valueRow, bool polled) {
                             pollChanges.emplace_back(valueRow, polled);
                         },
                         {}});
    InventerMonitorGroup* group = Build(3);
    Build(4);
    Poll(Row(group, group->ValueList(), 1), true);
    Poll(Row(group, group->ValueList(), 1), false);
    ASSERT_EQ(pollChanges.size(), 2u);
    // Row 1 of the value list is the alarm row, so it reports its ticks like the monitored values
    // before it.
    EXPECT_EQ(pollChanges[0], std::make_pair(1, true));
    EXPECT_EQ(pollChanges[1], std::make_pair(1, false));
    EXPECT_TRUE(view->RemoveGroupOf(3));
    // The group is already gone, so the second call finds nothing and must not fire the hook
    // again. RemoveAllGroups then reports just station 4, which gives 3, 4.
    EXPECT_FALSE(view->RemoveGroupOf(3));
    view->RemoveAllGroups();
    EXPECT_EQ(removed, (std::vector<int32_t>{3, 4}));
    EXPECT_TRUE(view->Groups().empty());
}

TEST_F(MonitorNetView, GroupsGoSideBySideOnlyWhenTheViewIsWideEnough) {
    InventerMonitorGroup* first = Build(1);
    InventerMonitorGroup* second = Build(2);
    view->SetPos(QRect(0, 0, 2600, 900));
    EXPECT_EQ(first->GetPos().top(), second->GetPos().top());
    // QRect::right() is the last column inside the rectangle, so adding 1 means the groups touch
    // without a gap.
    EXPECT_EQ(second->GetPos().left(), first->GetPos().right() + 1);
    view->SetPos(QRect(0, 0, 1300, 900));
    EXPECT_EQ(second->GetPos().left(), first->GetPos().left());
    EXPECT_GE(second->GetPos().top(), first->GetPos().bottom());
}

TEST_F(MonitorNetView, EachGroupIsCentredUnderItsRowWire) {
    InventerMonitorGroup* first = Build(1);
    InventerMonitorGroup* second = Build(2);
    // Both widths are too narrow for two groups in a row, so each group gets a row, and a wire, of
    // its own. The odd width also tries the rounding when the free space is halved.
    for (int width : {1200, 1701}) {
        view->SetPos(QRect(0, 0, width, 1400));
        const std::vector<NetWire>& wires = view->Wires();
        // The wires that are always there come first, followed by one for each row; the index
        // below relies on that order.
        ASSERT_EQ(wires.size(), NetBus::kFixedWires + 2u) << width;
        const int innerLeft = view->rect().marginsRemoved(view->GetInset()).left();
        for (size_t row = 0; row < 2; ++row) {
            const InventerMonitorGroup* group = row == 0 ? first : second;
            const int wireWidth = wires[NetBus::kFixedWires + row].GetPos().width();
            // Half of what the wire is wider than the group lies to its left, counted from the
            // view's inner edge. Both are whole numbers, so an odd rest loses half a pixel.
            EXPECT_EQ(group->GetPos().left(), innerLeft + (wireWidth - InventerMonitorGroup::kWidth) / 2)
                << width;
            EXPECT_EQ(group->GetPos().width(), InventerMonitorGroup::kWidth);
        }
    }
}

// Qt counts a wheel turn in eighths of a degree, and one notch of a usual wheel is 15 degrees,
// hence 120. A negative count turns the wheel towards the user and scrolls down.
void Wheel(QWidget* target, int notches) {
    QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, notches * 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The wheel over a value row scrolls its list while the list can move that way, then the page.
TEST_F(MonitorNetView, TheWheelScrollsTheInnerListUntilItsEndThenThePage) {
    DeviceShape shape;
    // With the frequency and the alarm row this makes 32 rows, more than the list can show at
    // once.
    shape.extraValues = 30;
    InventerMonitorGroup* group = Build(1, shape);
    host.resize(1000, 600);
    host.show();
    view->SetPos(QRect(0, 0, 980, 480));
    // Both the page and the list must have something to scroll, or the checks below would prove
    // nothing about which of them moves first.
    ASSERT_GT(view->GetScrollRange().height(), 0);
    // Sent to the row: the toolkit hands a wheel on from a plain label only when it came from the system.
    MonitorListElement* label = Row(group, group->ValueList(), 0);
    MonitorListElement* row = label;
    auto* body = dynamic_cast<ui::Container*>(row->parentWidget());
    ASSERT_NE(body, nullptr);
    ASSERT_GT(body->GetScrollRange().height(), 0);

    Wheel(label, -1);
    EXPECT_GT(body->GetScrollPos().height(), 0) << "the list moves first";
    EXPECT_EQ(view->GetScrollPos().height(), 0);

    // Jumps to the end, so the next notch down finds the list unable to move and goes on to the
    // page.
    body->SetScrollPos(body->GetScrollRange());
    Wheel(label, -1);
    EXPECT_GT(view->GetScrollPos().height(), 0) << "at the list's end the page moves";

    // Back up: the list is not at its top, so it moves and the page stays.
    const int page = view->GetScrollPos().height();
    const int list = body->GetScrollPos().height();
    Wheel(label, 1);
    EXPECT_LT(body->GetScrollPos().height(), list);
    EXPECT_EQ(view->GetScrollPos().height(), page);
}

// Outside its lists, a group hands the wheel to the page.
TEST_F(MonitorNetView, TheWheelOverAGroupScrollsThePage) {
    InventerMonitorGroup* group = Build(1);
    host.resize(1000, 600);
    host.show();
    view->SetPos(QRect(0, 0, 980, 480));
    ASSERT_GT(view->GetScrollRange().height(), 0);
    Wheel(group, -1);
    EXPECT_GT(view->GetScrollPos().height(), 0);
}

struct PressCase {
    const char* name;
    Qt::MouseButton button;
    bool recoloured;
};

class GroupPress : public MonitorNetView, public ::testing::WithParamInterface<PressCase> {};

TEST_P(GroupPress, SelectsTheStationAndOnlyALeftPressRecolours) {
    const PressCase& c = GetParam();
    int32_t selected = 0;
    int highlights = 0;
    // Only the fourth hook, for presses, is set. It gets the station and whether to highlight it;
    // adding the flag counts the highlights, because true adds 1 and false 0.
    view->SetGroupHooks({{}, {}, {}, [&](int32_t station, bool highlight) {
                             selected = station;
                             highlights += highlight;
                         }});
    InventerMonitorGroup* first = Build(1);
    InventerMonitorGroup* second = Build(2);
    view->SetPos(QRect(0, 0, 2600, 900));
    // Starts with station 1 highlighted, so a right press on station 2 can be seen to leave the
    // colours alone.
    view->HighlightGroups(1);
    // The point is in the group's own coordinates, 20 pixels in from its right and bottom edges.
    QTest::mouseClick(second, c.button, {},
                      QPoint(InventerMonitorGroup::kWidth - 20, InventerMonitorGroup::kHeight - 20));
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(highlights, c.recoloured ? 1 : 0);
    const auto focused = QColor::fromRgba(InventerMonitorGroup::kFocusedColor);
    const auto plain = QColor::fromRgba(InventerMonitorGroup::kUnfocusedColor);
    // A left press swaps the two colours. A right press still selects station 2, but the focused
    // colour stays with the first group.
    EXPECT_EQ(second->GetBkColor(), c.recoloured ? focused : plain);
    EXPECT_EQ(first->GetBkColor(), c.recoloured ? plain : focused);
}

INSTANTIATE_TEST_SUITE_P(Buttons, GroupPress,
                         ::testing::Values(PressCase{"Left", Qt::LeftButton, true},
                                           PressCase{"Right", Qt::RightButton, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
