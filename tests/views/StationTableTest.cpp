/*
 * Drives a StationTable through key presses, mouse clicks and direct calls, and checks which lines
 * it shows and which station icons it acts on. The fixture puts a NetBus and the table on one host
 * widget; stations go onto the bus, and the table reads them from there on Refresh() or, while
 * shown, without that call. Hooks on the bus record the icons that get the focus or open a menu,
 * so a test can follow an action from the table through the bus. Most tests must call Refresh()
 * after changing the bus, before they read lines or rows.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <set>
#include <vector>

#include "TestApplication.h"
#include "devicedata/StationEntry.h"
#include "layers/StationPresence.h"
#include "views/ColumnRow.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"
#include "views/StationTable.h"

namespace {

// Upper limit for a wait, not a fixed delay: qWaitFor returns as soon as its condition holds, so a
// passing test does not spend the 5 seconds.
constexpr int kDeadlineMs = 5000;

// Builds an entry with one state word record, which is moved into the entry's data. The caller
// owns the result and has to keep it for as long as the bus uses it.
std::unique_ptr<StationEntry> Entry(const char* kind, const char* type) {
    DeviceDescription description;
    description.kind = kind;
    description.type = type;
    description.picture = "Inverter.png";
    description.database = "DemoInverter.db";
    auto entry = std::make_unique<StationEntry>(description);
    auto state = std::make_unique<StateWordRecord>();
    state->registerAddress = 0x3000;
    entry->Data().stateWords.Append(std::move(state));
    return entry;
}

// With 100 requests the percentage equals the number of answers: 97 gives 97 answers and 3
// without. The argument must lie in 0 to 100, because 101 would make the unanswered count -1,
// which wraps to a huge unsigned number.
HealthFigures Heard(int answeredPercent) {
    HealthFigures figures;
    figures.requests = 100;
    figures.answers = static_cast<uint64_t>(answeredPercent);
    figures.noAnswers = static_cast<uint64_t>(100 - answeredPercent);
    figures.answeredPercent = answeredPercent;
    return figures;
}

// Owns the bus, the table and the station entries for one test. The order of the members matters,
// both when they are built and when they are destroyed.
class StationTableView : public ::testing::Test {
protected:
    // The manager is initialised with the host before the bus and the table receive it, and the
    // table gets its columns before it is connected to the bus.
    void SetUp() override {
        TestApplication();
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        manager.Init(&host);
        bus = new NetBus(presence);
        bus->SetManager(&manager, nullptr);
        bus->setParent(&host);
        NetBus::Hooks hooks;
        // The hooks append to vectors, so the tests can check the order and number of calls as
        // well as the icons. They collect over the whole test and are not cleared between steps.
        hooks.onStationFocus = [this](StationIcon* icon) { focused.push_back(icon); };
        hooks.onDeviceMenu = [this](StationIcon* icon, const QPoint&) { menus.push_back(icon); };
        bus->SetHooks(std::move(hooks));
        table = new StationTable;
        table->SetManager(&manager, nullptr);
        table->setParent(&host);
        table->SetAttribute(QStringLiteral("columns"), QStringLiteral("Address|Type|Online|Health|Name"));
        table->SetBus(bus);
        // Header and 10 rows.
        table->SetPos(QRect(0, 0, 600, StationTable::kRowHeight * 11));
    }
    // The table goes first because it was given the bus. Both are children of the host, and
    // deleting them here takes them off it. Left to the host, they would be deleted after the
    // presence and the manager, which are declared later and so destroyed earlier.
    void TearDown() override {
        delete table;
        delete bus;
    }
    // Adds a station at the end of the bus and returns its icon, which is looked up as the last
    // one. The entry is stored first so that the reference passed to AddDevice stays valid for the
    // whole test.
    StationIcon* Add(int32_t address, const char* type = "MD500", const char* kind = "Inventer") {
        entries.push_back(Entry(kind, type));
        bus->AddDevice(*entries.back(), address);
        return bus->IconAt(bus->GetCount() - 1);
    }
    // Reads the addresses of all lines in their current order, including those scrolled out of
    // view, for which RowOf() has no row.
    std::vector<int32_t> Addresses() const {
        std::vector<int32_t> shown;
        for (int i = 0; i < table->LineCount(); ++i) shown.push_back(table->LineAt(i).address);
        return shown;
    }
    // A row out of view gives a marker text instead of a null dereference, so a comparison fails
    // with a readable message.
    QString RowName(int32_t address) const {
        ColumnRow* row = table->RowOf(address);
        return row != nullptr ? row->GetSpokenName() : QStringLiteral("<not in view>");
    }
    // Adds up the widths of the columns to the left and goes 5 pixels into the wanted one, halfway
    // down the header. Column 2 starts at the widths of columns 0 and 1 together.
    QPoint HeaderPoint(int column) const {
        int x = 0;
        const std::vector<int> widths = StationColumnWidths();
        for (int i = 0; i < column; ++i) x += widths[static_cast<std::size_t>(i)];
        return QPoint(x + 5, StationTable::kRowHeight / 2);
    }
    // Counts rows in view, not lines of the table; the two agree only while the table is scrolled
    // to the top. The extra 1 skips the header, so row 3 is clicked at 4 row heights plus 5
    // pixels.
    QPoint RowPoint(int row) const { return QPoint(20, StationTable::kRowHeight * (row + 1) + 5); }

    // Has to stay the first member: a QApplication must exist before the host widget is
    // constructed.
    QApplication& app = TestApplication();
    QWidget host;
    ui::PaintManager manager;
    StationPresence presence;
    NetBus* bus = nullptr;
    StationTable* table = nullptr;
    // Pointers keep each entry at a fixed address while the vector grows.
    std::vector<std::unique_ptr<StationEntry>> entries;
    std::vector<StationIcon*> focused;
    std::vector<StationIcon*> menus;
};

TEST_F(StationTableView, ListsEveryIconInBusOrderWithItsText) {
    Add(5, "MD500");
    Add(2, "SV660", "Servo");
    StationIcon* heard = Add(9, "DD300 Inverter");
    // The figures come from 97 answers to 100 requests and have to show up as "97 %" in the spoken
    // name below.
    heard->ShowHealth(Heard(97), QString());
    heard->SetOnline(1);
    table->Refresh();

    EXPECT_EQ(Addresses(), (std::vector<int32_t>{5, 2, 9}));
    // Blank health before any exchange; no name from the project.
    EXPECT_EQ(table->RowOf(5)->Cells(), (QStringList{"5", "MD500", "Offline", "", ""}));
    EXPECT_EQ(table->RowOf(2)->Cells(), (QStringList{"2", "SV660", "Offline", "", ""}));
    // The spoken name joins the cells with spaces, and the empty name cell at the end leaves no
    // trailing space.
    EXPECT_EQ(RowName(9), QStringLiteral("9 DD300 Inverter Online 97 %"));
    EXPECT_EQ(table->RowOf(9)->accessibleDescription(), QStringLiteral("Stations/9"));
}

TEST_F(StationTableView, OnlineWordsComeFromTheSkin) {
    // The word before the bar is for online, the one after it for offline.
    table->SetAttribute(QStringLiteral("states"), QStringLiteral("在线|离线"));
    Add(1)->SetOnline(1);
    Add(2);
    table->Refresh();
    EXPECT_EQ(table->RowOf(1)->Cells()[StationTable::kOnlineColumn], QStringLiteral("在线"));
    EXPECT_EQ(table->RowOf(2)->Cells()[StationTable::kOnlineColumn], QStringLiteral("离线"));
}

// The stations are added as 30, 4, 17, 8, which is neither address nor type order, so each sort
// has to change something. Two have health figures and the other two are online, which gives ties
// in the type, online and health columns.
TEST_F(StationTableView, SortsByHeaderClickAndByControlDigits) {
    Add(30, "MD500")->ShowHealth(Heard(80), QString());
    Add(4, "AC10")->SetOnline(1);
    Add(17, "MD500")->ShowHealth(Heard(100), QString());
    Add(8, "ZX90")->SetOnline(1);
    table->Refresh();

    // The steps run on one table and build on each other. Choosing the column that is already
    // sorted reverses it, so moving or removing a step changes what the next ones should show.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int32_t> expected;
    };
    auto click = [this](int column) {
        return [this, column] { QTest::mouseClick(table, Qt::LeftButton, Qt::NoModifier, HeaderPoint(column)); };
    };
    auto ctrl = [this](Qt::Key key) { return [this, key] { QTest::keyClick(table, key, Qt::ControlModifier); }; };
    // Ties keep bus order in both directions. By health, 17 with 100 % comes before 30 with 80 %,
    // then 4 and 8 without figures; descending gives 4, 8, 30, 17, where 4 still precedes 8
    // although the groups are reversed.
    const Step steps[] = {
        {"address", click(StationTable::kAddressColumn), {4, 8, 17, 30}},
        {"address again, descending", click(StationTable::kAddressColumn), {30, 17, 8, 4}},
        {"type, ties in bus order", click(StationTable::kTypeColumn), {4, 30, 17, 8}},
        {"online first", ctrl(Qt::Key_3), {4, 8, 30, 17}},
        {"health: heard best first, unheard last", ctrl(Qt::Key_4), {17, 30, 4, 8}},
        {"health descending", ctrl(Qt::Key_4), {4, 8, 30, 17}},
        {"Ctrl+1 address", ctrl(Qt::Key_1), {4, 8, 17, 30}},
        {"Ctrl+0 bus order", ctrl(Qt::Key_0), {30, 4, 17, 8}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Addresses(), step.expected) << step.what;
    }
    // The second pair of brackets runs the returned action. After Ctrl+0 the sort by type starts
    // ascending again, which the upward mark in the header shows.
    ctrl(Qt::Key_2)();
    EXPECT_EQ(table->Header()->Cells()[StationTable::kTypeColumn], QStringLiteral("Type \u25B2"));
    // The rows in view follow the order.
    EXPECT_EQ(table->RowOf(4)->geometry().top(), StationTable::kRowHeight);
}

// Addresses run from 1 to 30 in bus order, so line n holds address n + 1 and icons[n].
TEST_F(StationTableView, KeysMoveTheSelectionAndEnterSelectsTheStation) {
    std::vector<StationIcon*> icons;
    for (int32_t address = 1; address <= 30; ++address) icons.push_back(Add(address));
    table->Refresh();

    struct Case {
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_Down, 0},  {Qt::Key_Down, 1},      {Qt::Key_End, 29},  {Qt::Key_PageUp, 20},
        {Qt::Key_Up, 19},   {Qt::Key_Home, 0},      {Qt::Key_Up, 0},    {Qt::Key_PageDown, 9},
        {Qt::Key_End, 29},  {Qt::Key_PageDown, 29},
    };
    for (const Case& step : cases) {
        QTest::keyClick(table, step.key);
        EXPECT_EQ(table->SelectedLine(), step.expected) << QTest::toString(step.key);
        // The selected line stays in view.
        EXPECT_NE(table->RowOf(step.expected + 1), nullptr) << QTest::toString(step.key);
    }
    // Moving the selection does not focus a station; that takes Enter, Space or a click.
    EXPECT_TRUE(focused.empty());

    QTest::keyClick(table, Qt::Key_PageUp);
    QTest::keyClick(table, Qt::Key_Return);
    QTest::keyClick(table, Qt::Key_Home);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(focused, (std::vector<StationIcon*>{icons[20], icons[0]}));
    // The station's icon takes the focused colour as after a press on it.
    EXPECT_EQ(icons[0]->GetBkColor(), QColor::fromRgba(NetBus::kFocusedColor));
    // Focusing the second station has to give the first one its plain colour back.
    EXPECT_EQ(icons[20]->GetBkColor(), QColor::fromRgba(NetBus::kUnfocusedColor));

    // A click on a line selects it and its station.
    QTest::mouseClick(table, Qt::LeftButton, Qt::NoModifier, RowPoint(3));
    EXPECT_EQ(table->SelectedLine(), 3);
    EXPECT_EQ(focused.back(), icons[3]);
}

TEST_F(StationTableView, MenuKeyShiftF10AndRightClickOpenTheIconMenu) {
    StationIcon* first = Add(1);
    StationIcon* servo = Add(6, "SV660", "Servo");
    StationIcon* third = Add(12);
    table->Refresh();

    // Nothing selected: no menu.
    QTest::keyClick(table, Qt::Key_Menu);
    EXPECT_TRUE(menus.empty());

    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Menu);
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
    QTest::mouseClick(table, Qt::RightButton, Qt::NoModifier, RowPoint(2));
    EXPECT_EQ(menus, (std::vector<StationIcon*>{first, servo, third}));
    EXPECT_EQ(table->SelectedLine(), 2);
}

TEST_F(StationTableView, AStationRemovedSinceTheLastRefreshIsNotActedOn) {
    // Both keys run in the same fixture, so the bus is emptied before the stations are added
    // again.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Menu}) {
        while (bus->StationCount() > 0) bus->RemoveDeviceAt(NetBus::kFirstStation);
        Add(1);
        StationIcon* gone = Add(2);
        table->Refresh();
        QTest::keyClick(table, Qt::Key_End);
        ASSERT_EQ(table->LineAt(table->SelectedLine()).address, 2);

        // Refresh() is left out on purpose here: the selected line still stands for the removed
        // station when the key arrives.
        bus->RemoveDevice(gone);
        QTest::keyClick(table, key);
        EXPECT_TRUE(focused.empty()) << QTest::toString(key);
        EXPECT_TRUE(menus.empty()) << QTest::toString(key);
        // The table has read the bus again instead.
        EXPECT_EQ(Addresses(), (std::vector<int32_t>{1})) << QTest::toString(key);
    }
}

TEST_F(StationTableView, OnlineStateFollowsTheWordWhileShown) {
    StationIcon* icon = Add(7);
    host.resize(600, 300);
    // No Refresh() is called in this test. Once the host is shown, the table has to pick up the
    // station and its later changes itself, hence the waits.
    host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->RowOf(7) != nullptr; }, kDeadlineMs));
    EXPECT_EQ(table->RowOf(7)->Cells()[StationTable::kOnlineColumn], QStringLiteral("Offline"));

    // The change to online goes through the shared presence, the change back through the icon, and
    // both have to reach the same cell.
    presence.MarkOnline(7);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return table->RowOf(7)->Cells()[StationTable::kOnlineColumn] == QStringLiteral("Online"); },
        kDeadlineMs));
    icon->SetOnline(0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return table->RowOf(7)->Cells()[StationTable::kOnlineColumn] == QStringLiteral("Offline"); },
        kDeadlineMs));
    // Health shown on the icon's mark reaches the line too.
    icon->ShowHealth(Heard(85), QString());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return table->RowOf(7)->Cells()[StationTable::kHealthColumn] == QStringLiteral("85 %"); },
        kDeadlineMs));
}

TEST_F(StationTableView, AddingRemovingAndReaddressingUpdateTheLines) {
    Add(3);
    StationIcon* moved = Add(4);
    StationIcon* gone = Add(5);
    table->Refresh();
    QTest::keyClick(table, Qt::Key_End);
    ASSERT_EQ(table->SelectedLine(), 2);

    // A new address does not change the place on the bus: 3, 4, 5 becomes 3, 40 after the removal,
    // and 6 goes to the end.
    moved->SetStationAddress(40);
    bus->RemoveDevice(gone);
    Add(6);
    table->Refresh();

    EXPECT_EQ(Addresses(), (std::vector<int32_t>{3, 40, 6}));
    EXPECT_EQ(table->RowOf(4), nullptr);
    EXPECT_EQ(table->RowOf(5), nullptr);
    ASSERT_NE(table->RowOf(40), nullptr);
    EXPECT_EQ(RowName(40), QStringLiteral("40 MD500 Offline"));
    EXPECT_EQ(table->RowOf(40)->accessibleDescription(), QStringLiteral("Stations/40"));

    // Sorted by address, the re-addressed station moves and the selection stays with its station.
    QTest::keyClick(table, Qt::Key_Up);
    ASSERT_EQ(table->LineAt(table->SelectedLine()).address, 40);
    QTest::keyClick(table, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(Addresses(), (std::vector<int32_t>{3, 6, 40}));
    EXPECT_EQ(table->LineAt(table->SelectedLine()).address, 40);
}

TEST_F(StationTableView, AFullSegmentListsAllItsStations) {
    for (int32_t address = 1; address <= 247; ++address) Add(address);
    table->Refresh();
    ASSERT_EQ(table->LineCount(), 247);

    // Walking down the lines brings every station into view once, in order.
    std::vector<int32_t> seen;
    // Each step notes the selected address if its row is in view and then moves down. The last
    // Down has nowhere to go, which leaves station 247 in view for the check of its name at the
    // end.
    QTest::keyClick(table, Qt::Key_Home);
    for (int step = 0; step < 247; ++step) {
        const int32_t address = table->LineAt(table->SelectedLine()).address;
        if (table->RowOf(address) != nullptr) seen.push_back(address);
        QTest::keyClick(table, Qt::Key_Down);
    }
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // the vector.
    ASSERT_EQ(seen.size(), 247u);
    for (int32_t address = 1; address <= 247; ++address) EXPECT_EQ(seen[address - 1], address);
    // Only the rows that fit are controls.
    EXPECT_EQ(table->VisibleRows(), 10);
    EXPECT_EQ(RowName(247), QStringLiteral("247 MD500 Offline"));
}

}  // namespace
