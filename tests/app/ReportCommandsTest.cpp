/*
 * Presses the main window's report button against a simulator running as a child process, then
 * checks the message box codes, the file on disk and the state of the bus polling. The simulator
 * has to be up first, because the banner it prints names the serial port that COM1 is mapped to.
 * After that the window fixture starts and the demo project is opened. Without a press on
 * ConnectDevice the card stays closed, which the first test uses.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ChildProcess.h"
#include "app/BusPageControls.h"
#include "app/ReportCommands.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/TextIds.h"
#include "platform/SerialPortMap.h"
#include "views/NetBus.h"

namespace {

// The demo project (stations 1 and 2 on COM1) against a simulator serving both, where every station's
// F00.01 (register 1, default 0) and F00.11 (register 11, default 40) start changed.
class ReportCommandsOnSimulator : public MainWindowFixture {
protected:
    void SetUp() override {
        sim = std::make_unique<ChildProcess>(std::vector<std::string>{
            DRIVEDESK_BIN_DIR "/drivedesk-sim", "--serial", "--stations", "1,2", "--preset", "1=2,11=80", "--db",
            DRIVEDESK_BIN_DIR "/DataBase/DemoInverter.db"});
        ASSERT_TRUE(sim->Started());
        const std::string banner = sim->ReadLine();
        // The banner must start with "serial ", seven characters that substr(7) then cuts off:
        // "serial /dev/x" maps port 1 to "/dev/x". The mapping is set before the window exists, so
        // it is in place when a test connects.
        ASSERT_EQ(banner.rfind("serial ", 0), 0u) << banner;
        SerialPortMap::Instance().SetPortPath(1, banner.substr(7));
        MainWindowFixture::SetUp();
        ASSERT_TRUE(window->Projects().Open(DRIVEDESK_BIN_DIR "/demo.RZMProj"));
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override {
        // The card closes while the simulator still holds the other end of the line, and the
        // simulator goes last, after the window that talks to it.
        context.serialCard->Close();
        MainWindowFixture::TearDown();
        sim.reset();
    }
    // Presses "Report..." with the file chosen, and answers the box the report ends with.
    ShownBoxes Report(const QString& path) {
        // The chooser stands in for a file dialog. It captures path by value, so it stays valid if
        // it is kept after this call.
        window->Reports().SetPathChooser([path] { return path; });
        return AnsweringBoxes([&] {
            Click(bus_page::kReportButton.data());
            // Reading goes on through the event loop, so events are processed until it ends. Where
            // the press starts no reading, the condition holds at once.
            ProcessEventsUntil([&] { return !window->Reports().Reading(); }, 60000);
            Settle();
        });
    }
    void Click(const char* name) { Find(name)->Notify(QStringLiteral("click")); }
    static std::string FileText(const QString& path) {
        std::ifstream file(path.toStdString(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::unique_ptr<ChildProcess> sim;
    QTemporaryDir folder;
};

TEST_F(ReportCommandsOnSimulator, WithoutALinkAsksToConnectFirst) {
    const QString path = folder.filePath(QStringLiteral("report.html"));
    const ShownBoxes shown = Report(path);
    EXPECT_EQ(shown.codes, std::vector<QString>{QString::number(TextId::ID_MSG_OPEN_485_FIRST)});
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ReportCommandsOnSimulator, ReadsEveryStationAndListsTheCodesAwayFromTheirDefaults) {
    Click("ConnectDevice");
    ASSERT_TRUE(context.serialCard->IsOpen());
    NetBus* bus = window->GetNetBus();
    ASSERT_TRUE(bus->IsPolling());

    const QString path = folder.filePath(QStringLiteral("report.html"));
    const ShownBoxes shown = Report(path);
    ASSERT_EQ(shown.codes, std::vector<QString>{QString::number(TextId::ID_MSG_REPORT_WRITTEN)});
    const std::string html = FileText(path);
    for (const char* station : {"Station 1", "Station 2"}) EXPECT_NE(html.find(station), std::string::npos) << station;
    size_t rows = 0;
    // Counts the F00.01 rows. The preset 1=2 moves that code off its default 0 on both stations,
    // so one row per station gives 2. Going on from at + 1 leaves the match just counted behind;
    // without it the loop would not end.
    for (size_t at = html.find("<td>F00.01</td>"); at != std::string::npos; at = html.find("<td>F00.01</td>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 2u);
    EXPECT_NE(html.find("<td>F00.11</td>"), std::string::npos);
    EXPECT_EQ(html.find("<td>F00.00</td>"), std::string::npos);  // at its default on both drives
    // The button reads as before, and the bus view's polling came back.
    EXPECT_EQ(Find(bus_page::kReportButton.data())->GetText(), QStringLiteral("Report..."));
    EXPECT_TRUE(bus->IsPolling());
}

TEST_F(ReportCommandsOnSimulator, PressedAgainWhileReadingStopsAndWritesNothing) {
    Click("ConnectDevice");
    ASSERT_TRUE(context.serialCard->IsOpen());
    const QString path = folder.filePath(QStringLiteral("stopped.pdf"));
    window->Reports().SetPathChooser([path] { return path; });
    const ShownBoxes shown = AnsweringBoxes([&] {
        Click(bus_page::kReportButton.data());
        // Report() cannot be used here, since it waits for the reading to end before it returns.
        // The second press must come while reading is under way. A failed ASSERT leaves only this
        // lambda, so the checks below still run.
        ASSERT_TRUE(window->Reports().Reading());
        Click(bus_page::kReportButton.data());
        ProcessEventsUntil([&] { return !window->Reports().Reading(); }, 60000);
        Settle();
    });
    EXPECT_EQ(shown.codes, std::vector<QString>{QString::number(TextId::ID_MSG_REPORT_STOPPED)});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(window->GetNetBus()->IsPolling());
}

}  // namespace
