// The bus page of the running program with a project of 24 stations, in a 1000 x 600 window in both
// languages: the "Table view" box swaps the icon diagram for the station table and back; the table lists
// every station in the language of the window and fits the page with its rows whole. With
// DRIVEDESK_SCREENSHOT_DIR set, the page is saved there with its icons (bus-icons-<language>.png) and with
// the table (station-table-<language>.png).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "RunningProgramFixture.h"
#include "app/BusPageControls.h"
#include "ui/CheckBox.h"
#include "views/ColumnRow.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"
#include "views/StationTable.h"

namespace {

// Larger than the 15 rows the table must show at least, and compared with both the icon count and
// the line count.
constexpr int kStations = 24;

// The texts are UTF-8 and are compared through QString::fromUtf8, which matters for the Chinese
// case. The name also ends the screenshot's file name.
struct LanguageCase {
    const char* name;
    int32_t language;
    const char* toggleText;
    const char* addressCaption;
    const char* offline;
};

std::string ProjectOf(int stations) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n<Project LanguageType=\"English\"  >\r\n"
        "<CommunicationConfigure>\r\n<SerialPort  COM=\"1\" BaudRate=\"9600\" Check=\"N\" DataBit=\"8\" StopBit=\"1\" "
        "CommunicationTimeout=\"300\" FrameTimeout=\"50\" ResendCount=\"1\" />\r\n</CommunicationConfigure>\r\n"
        "<NetBus LanType=\"1\"   >\r\n";
    // Addresses run from 1 without gaps, so 3 stations get 1, 2 and 3, and 0 stations leave the
    // NetBus element empty. The row check further down counts on this numbering.
    for (int address = 1; address <= stations; ++address) {
        text += "<Inverter Type=\"DD300 Inverter\"  MacAddress=\"" + std::to_string(address) +
                "\"  DeviceImage=\"Inverter.png\"  DataBase=\"DemoInverter.db\"  />\r\n";
    }
    return text + "</NetBus>\r\n<ParameterArea />\r\n<MonitorArea>\r\n</MonitorArea>\r\n\r\n</Project>\r\n";
}

class StationTablePage : public RunningProgram, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override {
        const std::filesystem::path project = std::filesystem::path(dir.path().toStdString()) / "big.RZMProj";
        // The stream is a temporary, destroyed at the end of this statement, so the project is
        // flushed and closed before Start is given its path. Binary mode keeps the \r\n line ends
        // as they are written.
        std::ofstream(project, std::ios::binary) << ProjectOf(kStations);
        ASSERT_TRUE(Start(GetParam().language, project));
        // A box recorded during the start ends the set-up here, and its text goes into the failure
        // message.
        ASSERT_TRUE(boxes.isEmpty()) << boxes.join(',').toStdString();
        Window().ShowWindow(true);
        // The window is restored before it is resized, so that 1000 x 600 applies to a window in
        // its normal state and not to a maximised or minimised one.
        Window().SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kRestore);
        Window().resize(1000, 600);
    }
    ui::PaintManager& Manager() { return Window().GetPaintManager(); }
    StationTable* Table() { return dynamic_cast<StationTable*>(Manager().FindControl(bus_page::kStationTable)); }
    // A widget's own position is relative to its parent, so it is mapped to the window before
    // places at different depths are compared. The widget must be a descendant of the window, as
    // mapTo requires.
    QRect PlaceInWindow(const QWidget* widget) { return {widget->mapTo(&Window(), QPoint(0, 0)), widget->size()}; }
    void SaveScreenshot(const char* what) {
        const QByteArray folder = qgetenv("DRIVEDESK_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        // The three arguments are filled in together, so a percent sign in the folder name is not
        // taken for a placeholder. The English icon page becomes bus-icons-English.png.
        Window().grab().save(QStringLiteral("%1/%2-%3.png").arg(QString::fromLocal8Bit(folder), what, GetParam().name));
    }
    // Brings the layout to rest before anything is measured. The root gets the window's rectangle,
    // then four rounds handle pending events and lay out the containers, because a size set in one
    // container can change what another one inside it has to do.
    void LayOut() {
        Manager().GetRoot()->SetPos(Window().rect());
        for (int i = 0; i < 4; ++i) {
            Settle();
            for (QWidget* widget : Window().findChildren<QWidget*>()) {
                if (auto* container = dynamic_cast<ui::Container*>(widget)) container->LayoutNow();
            }
        }
    }
};

TEST_P(StationTablePage, TheToggleSwapsIconsForAWholeTableThatFits) {
    auto* toggle = dynamic_cast<ui::CheckBox*>(Manager().FindControl(bus_page::kStationTableToggle));
    StationTable* table = Table();
    NetBus* bus = Window().GetNetBus();
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(bus, nullptr);
    // The project must have been loaded in full; otherwise the counts and rows below would say
    // nothing about the table.
    ASSERT_EQ(bus->StationCount(), kStations);
    LayOut();
    // isVisibleTo asks whether the widget would show if the window did, so the answer does not
    // hang on the state of the window itself.
    EXPECT_TRUE(bus->isVisibleTo(&Window()));
    EXPECT_FALSE(table->isVisibleTo(&Window()));
    EXPECT_EQ(toggle->GetText(), QString::fromUtf8(GetParam().toggleText));
    EXPECT_EQ(toggle->accessibleDescription(), QStringLiteral("StationTableToggle"));
    SaveScreenshot("bus-icons");

    ClickControl(toggle);
    // The click changes which view is shown, and the newly shown table needs its layout before its
    // place and rows are read.
    LayOut();
    ASSERT_TRUE(table->isVisibleTo(&Window()));
    EXPECT_FALSE(bus->isVisibleTo(&Window()));
    EXPECT_EQ(table->accessibleDescription(), QStringLiteral("StationTable"));
    EXPECT_EQ(table->LineCount(), kStations);
    EXPECT_EQ(table->Header()->Cells().first(), QString::fromUtf8(GetParam().addressCaption));

    const QRect window = Window().rect();
    const QRect place = PlaceInWindow(table);
    EXPECT_TRUE(window.contains(place)) << "table at " << place.x() << "," << place.y() << " " << place.width()
                                        << "x" << place.height();
    EXPECT_FALSE(toggle->IsCaptionClipped());
    EXPECT_TRUE(window.contains(PlaceInWindow(toggle)));
    // At 1000 x 600 a screenful of stations shows, each row whole inside the table.
    EXPECT_GE(table->VisibleRows(), 15);
    // The table has not been scrolled, so the rows in view are expected to be addresses 1 to
    // VisibleRows(). With 15 visible rows, stations 1 to 15 are checked, and a row cut off at the
    // bottom edge would fall outside place.
    for (int address = 1; address <= table->VisibleRows(); ++address) {
        ColumnRow* row = table->RowOf(address);
        ASSERT_NE(row, nullptr) << address;
        EXPECT_TRUE(place.contains(PlaceInWindow(row))) << address;
        EXPECT_EQ(row->Cells()[StationTable::kOnlineColumn], QString::fromUtf8(GetParam().offline)) << address;
    }

    SaveScreenshot("station-table");

    // The second click starts from the table view left by the first, and must bring back the state
    // checked at the beginning.
    ClickControl(toggle);
    LayOut();
    EXPECT_TRUE(bus->isVisibleTo(&Window()));
    EXPECT_FALSE(table->isVisibleTo(&Window()));
}

INSTANTIATE_TEST_SUITE_P(Languages, StationTablePage,
                         ::testing::Values(LanguageCase{"English", LanguageTable::kEnglish, "Table view", "Address",
                                                        "Offline"},
                                           LanguageCase{"Chinese", LanguageTable::kChinese, "列表", "地址", "离线"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
