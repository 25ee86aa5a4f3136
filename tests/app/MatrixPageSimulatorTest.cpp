/*
 * Runs the main window's matrix page against simulated inverters that answer over a pseudo
 * terminal, so the values pass through the serial path. The fixture starts the simulator and its
 * server thread, then the window, loads a station entry per address, opens the port and changes
 * two codes on station 2. A test then reads the cells, acts on the grid or the page, and compares
 * the page's values with what the drive holds. The drive is asked directly for that, past the
 * line, so the page is not checked against itself.
 */
#include <thread>

#include "AppTestSupport.h"
#include "app/MainWindowControls.h"
#include "app/MatrixPageCommands.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/LanguageResources.h"
#include "devicedata/TextIds.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialPortMap.h"
#include "sim/RegisterMapFactory.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedDrive.h"
#include "ui/CheckBox.h"
#include "views/MatrixGrid.h"
#include "views/MatrixValues.h"

namespace {

constexpr int kPort = 8;
constexpr int kBaud = 19200;
constexpr int kReadDeadlineMs = 90000;
const std::set<int> kStations{1, 2, 3};

// The window against three simulated demo inverters on a serial line, the link open, the matrix page in
// front. Station 2 holds other values than the rest in two decimal codes.
class MatrixPageOnSimulator : public MainWindowFixture {
protected:
    // The order matters: port 8 must lead to the pseudo terminal before the card opens, and the
    // stations must be in the list before the page is shown, since they give it its columns. A
    // failed assertion ends the setup early, but TearDown still runs and stops the thread.
    void SetUp() override {
        const std::string dataBase = (DataBaseFolder() / "DemoInverter.db").string();
        // The path is captured by value because the drive outlives this local string.
        drive = std::make_unique<SimulatedDrive>(kStations, [dataBase] {
            std::string error;
            return MakeRegisterMap(dataBase, error);
        });
        SerialServer::Options options;
        options.line.baudRate = kBaud;
        server = std::make_unique<SerialServer>(pty.MasterFd(), *drive, options);
        serving = std::thread([this] { server->Serve(); });
        SerialPortMap::Instance().SetPortPath(kPort, pty.SlavePath());

        MainWindowFixture::SetUp();
        for (int32_t address : kStations) {
            auto entry = std::make_unique<StationEntry>();
            entry->description.type = "DD300 Inverter";
            entry->description.database = "DemoInverter.db";
            ASSERT_EQ(LoadDeviceData(dataBase, entry.get()), 1);
            entry->SetStation(address);
            context.stationList.Append(std::move(entry));
        }
        context.linkType = CommContext::kSerialLink;
        // Generous timing: a busy machine must not turn a slow answer into a lost one here.
        context.timing.communicationTimeout = 500;
        context.timing.resendCount = 2;
        context.serialCard->SetPort(kPort);
        context.serialCard->SetBaudRate(kBaud);
        ASSERT_TRUE(context.serialCard->Open());
        window->ShowPage(main_window::kMatrixPageIndex);
        Page().OnShown();
        grid = dynamic_cast<MatrixGrid*>(Find("MatrixGrid"));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(Values().ColumnCount(), 3u);
        ChooseChangedCodes();
    }

    // The window goes first, while the server can still answer it. Stop comes before join, because
    // join waits for Serve to return, and a thread still joinable when the fixture is destroyed
    // would terminate the program.
    void TearDown() override {
        MainWindowFixture::TearDown();
        server->Stop();
        serving.join();
    }

    MatrixPageCommands& Page() { return window->MatrixPage(); }
    const MatrixValues& Values() { return Page().Values(); }
    void Click(const char* name) { window->GetPaintManager().SendNotify(Find(name), QStringLiteral("click")); }
    // True means that the page stopped being busy within 90 seconds, not that each cell was read;
    // the tests look at the values themselves. The wait starts after the click, so the page has to
    // count as busy by then.
    bool ReadAndWait() {
        Click("MatrixRead");
        return ProcessEventsUntil([&] { return !Page().IsBusy(); }, kReadDeadlineMs);
    }

    // Two decimal codes with room above their defaults; station 2's drive gets default + 1 in each.
    void ChooseChangedCodes() {
        const DeviceData& data = context.stationList.Find(2)->Records();
        // Rows are taken in ascending order, so the list of changed rows is sorted; the filter
        // test compares it directly with the rows the grid shows.
        for (std::size_t row = 0; row < Values().RowCount() && changed.size() < 2; ++row) {
            const ParameterRecord* record = data.FindParameter(Values().CodeAt(row).registerAddress);
            // Default + 1 must stay within the maximum: a default of 10 with a maximum of 10 is
            // passed over, while with a maximum of 11 the code is taken and the drive gets 11.
            if (record == nullptr || record->formatCode != "1" || record->initialValue + 1 > record->maximum) continue;
            if (!data.SelectTexts(record->registerAddress).empty()) continue;
            const auto value = static_cast<uint16_t>(record->initialValue + 1);
            // A row enters the list only once the drive has accepted the new value; a refused
            // register is passed over.
            if (drive->WriteRegister(2, static_cast<uint16_t>(record->registerAddress), value) !=
                SimulatedDrive::Result::Ok) {
                continue;
            }
            changed.push_back(row);
        }
        ASSERT_EQ(changed.size(), 2u);
    }

    // Asks the simulated drive itself, not the page or the line, so it shows what a write has left
    // there.
    uint16_t DriveValue(int station, int32_t address) {
        uint16_t value = 0;
        drive->ReadRegisters(station, static_cast<uint16_t>(address), 1, &value);
        return value;
    }

    // Members are destroyed in reverse order, so the server goes before the drive and the terminal
    // it was built on.
    PseudoTerminal pty;
    std::unique_ptr<SimulatedDrive> drive;
    std::unique_ptr<SerialServer> server;
    std::thread serving;
    MatrixGrid* grid = nullptr;
    std::vector<std::size_t> changed;
};

// A column index, not an address: the set yields 1, 2, 3 and the stations are appended in that
// order, so station 2 is column 1.
constexpr std::size_t kStation2 = 1;

// Stations 1 and 3 agree, so in a changed row station 2 is the odd one out: of the values 10, 11,
// 10 only the 11 is marked as differing from its row.
TEST_F(MatrixPageOnSimulator, ReadMarksExactlyTheChangedCellsAndTheFiltersKeepTheirRows) {
    ASSERT_TRUE(ReadAndWait());
    for (std::size_t row = 0; row < Values().RowCount(); ++row) {
        const bool isChanged = std::find(changed.begin(), changed.end(), row) != changed.end();
        for (std::size_t column = 0; column < Values().ColumnCount(); ++column) {
            ASSERT_TRUE(Values().Value(row, column).has_value()) << Values().CodeAt(row).code << " " << column;
            EXPECT_EQ(Values().Value(row, column), DriveValue(Values().StationAt(column), Values().CodeAt(row).registerAddress));
            EXPECT_EQ(Values().DiffersFromRow(row, column), isChanged && column == kStation2)
                << Values().CodeAt(row).code << " station " << Values().StationAt(column);
        }
        if (isChanged) EXPECT_TRUE(Values().DiffersFromDefault(row, kStation2));
    }

    auto* onlyDifferences = dynamic_cast<ui::CheckBox*>(Find("MatrixOnlyDifferences"));
    ASSERT_NE(onlyDifferences, nullptr);
    onlyDifferences->SetCheck(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return grid->ShownRows() == changed; }));
    const QString code = QString::fromStdString(Values().CodeAt(changed[0]).code);
    MatrixCell* cell = grid->CellOf(changed[0], kStation2);
    ASSERT_NE(cell, nullptr);
    // The name takes the station's address, 2, while CellOf above took its column, 1.
    EXPECT_EQ(cell->accessibleDescription(), MatrixGrid::CellName(code, 2));
    EXPECT_TRUE(cell->accessibleName().contains(QStringLiteral("differs from the row"))) << cell->accessibleName().toStdString();
    EXPECT_TRUE(cell->accessibleName().contains(QStringLiteral("not default")));
    onlyDifferences->SetCheck(false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return grid->ShownRows().size() == Values().RowCount(); }));
}

TEST_F(MatrixPageOnSimulator, CopyToRowWritesTheOtherStationsAndShowsTheirReadBack) {
    ASSERT_TRUE(ReadAndWait());
    const std::size_t row = changed[0];
    const int32_t address = Values().CodeAt(row).registerAddress;
    const int32_t copied = *Values().Value(row, kStation2);
    ASSERT_TRUE(grid->Select(row, kStation2));

    Click("MatrixCopyToRow");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Page().IsBusy(); }, kReadDeadlineMs));
    EXPECT_EQ(DriveValue(1, address), copied);
    EXPECT_EQ(DriveValue(3, address), copied);
    // The copied value is default + 1, so the row is now uniform and yet no cell is at its
    // default: 11, 11, 11 against a default of 10.
    for (std::size_t column = 0; column < Values().ColumnCount(); ++column) {
        EXPECT_EQ(Values().Value(row, column), copied) << column;
        EXPECT_FALSE(Values().DiffersFromRow(row, column)) << column;
        EXPECT_TRUE(Values().DiffersFromDefault(row, column)) << column;
    }
    // The other changed row is left as it was.
    EXPECT_TRUE(Values().DiffersFromRow(changed[1], kStation2));
    MatrixCell* cell = grid->CellOf(row, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->DiffersFromRow());
    EXPECT_TRUE(cell->NonDefault());
}

// A value the code cannot hold (past the end of its select list, above its maximum), as the layer reports
// station 2's answer, is refused with the row's message, and nothing is written to the other drives.
TEST_F(MatrixPageOnSimulator, CopyToRowRefusesAValueTheCodeCannotHold) {
    context.languageTexts = LoadLanguageTable(DRIVEDESK_RESOURCE_DB);
    const DeviceData& data = context.stationList.Find(2)->Records();
    struct Target {
        const char* what;
        std::size_t row;
        int32_t value;
    };
    std::vector<Target> targets;
    // The first target is a code with a select list, and a list of 4 texts gives the value 9. Only
    // then is the second one sought, so it comes from a later row. A maximum below 0x7FFF keeps
    // maximum + 1 within the signed 16-bit range.
    for (std::size_t row = 0; row < Values().RowCount() && targets.size() < 2; ++row) {
        const ParameterRecord* record = data.FindParameter(Values().CodeAt(row).registerAddress);
        if (record == nullptr) continue;
        const std::size_t entries = data.SelectTexts(record->registerAddress).size();
        if (entries > 0 && targets.empty()) {
            targets.push_back({"past the list", row, static_cast<int32_t>(entries + 5)});
        } else if (entries == 0 && targets.size() == 1 && record->formatCode == "1" && record->maximum < 0x7FFF) {
            targets.push_back({"above the maximum", row, record->maximum + 1});
        }
    }
    ASSERT_EQ(targets.size(), 2u);
    ASSERT_TRUE(ReadAndWait());
    for (const Target& target : targets) {
        SCOPED_TRACE(target.what);
        const int32_t address = Values().CodeAt(target.row).registerAddress;
        // Hands the page the value under its key of station and register, in place of a reply from
        // the line.
        Page().ShowValue({2, static_cast<uint32_t>(address)}, target.value);
        ASSERT_EQ(Values().Value(target.row, kStation2), target.value);
        const uint16_t before1 = DriveValue(1, address);
        const uint16_t before3 = DriveValue(3, address);
        ASSERT_TRUE(grid->Select(target.row, kStation2));
        auto box = std::make_shared<AnsweredBox>();
        // Set up before the click, since the box may already open while the click is being
        // handled.
        AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
        Click("MatrixCopyToRow");
        ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen; }, kReadDeadlineMs));
        EXPECT_EQ(box->code, QString::number(TextId::ID_MSG_MATRIX_COPY_REFUSED));
        EXPECT_TRUE(box->text.contains(QString::fromStdString(Values().CodeAt(target.row).code)))
            << box->text.toStdString();
        EXPECT_FALSE(Page().IsBusy());
        EXPECT_EQ(DriveValue(1, address), before1);
        EXPECT_EQ(DriveValue(3, address), before3);
    }
}

// A cell the layer could not read cleanly holds no value, whatever it held before.
TEST_F(MatrixPageOnSimulator, UnreadCellHoldsNoValue) {
    ASSERT_TRUE(ReadAndWait());
    const std::size_t row = changed[0];
    ASSERT_TRUE(Values().Value(row, kStation2).has_value());
    // The key names station 2 and the register, so the cell of station 1 in the same row has to
    // keep its value.
    Page().ShowUnread({2, static_cast<uint32_t>(Values().CodeAt(row).registerAddress)});
    EXPECT_FALSE(Values().Value(row, kStation2).has_value());
    EXPECT_TRUE(Values().Value(row, 0).has_value());
}

}  // namespace
