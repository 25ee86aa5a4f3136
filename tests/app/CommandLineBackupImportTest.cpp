// A parameter set backed up by drivedesk-cli opens in the window's import dialog with the drive's values.
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <regex>

#include "AppTestSupport.h"
#include "app/ParameterCommands.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "tests/support/CliRunner.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "views/ParameterInputItem.h"

namespace {
using cli_runner::CliRun;
using cli_runner::RunCli;
using cli_runner::Simulator;

// One parameter's value, filled either from the command line's dump or from a dialog row, so that
// the two sides can be compared by code.
struct DriveValue {
    int raw;
    std::string display;
};

// The codes of a "dump --format json" with their raw and display values.
std::map<std::string, DriveValue> DumpedValues(const std::string& json) {
    std::map<std::string, DriveValue> values;
    // The three groups capture code, raw value and display text. The delimiter "re" is needed
    // because the pattern itself contains a parenthesis followed by a quote, which would end a
    // plain raw string.
    const std::regex code(
        R"re(\{"code":"([^"]+)","name":"[^"]*","register":\d+,"raw":(\d+),"display":"([^"]*)"\})re");
    // The iterator refers to both the text and the expression, so both must outlive the loop.
    for (auto it = std::sregex_iterator(json.begin(), json.end(), code); it != std::sregex_iterator(); ++it) {
        values[(*it)[1]] = {std::stoi((*it)[2]), (*it)[3]};
    }
    return values;
}

class CommandLineBackup : public MainWindowFixture {};
}  // namespace

TEST_F(CommandLineBackup, OpensInTheImportDialogWithTheDrivesValues) {
    const std::string dataBase = (DataBaseFolder() / "DemoServo.db").string();
    Simulator sim("--serial", {"--stations", "3", "--db", dataBase});
    ASSERT_FALSE(sim.path.empty());
    const std::vector<std::string> link{"--port", sim.path, "--timeout", "500",
                                        "--db",   dataBase, "--station", "3"};
    // Copies the link options for each call, so every command reaches the same station and none
    // inherits the arguments of an earlier one.
    const auto cli = [&](std::vector<std::string> command) {
        std::vector<std::string> arguments = link;
        arguments.insert(arguments.end(), command.begin(), command.end());
        return RunCli(arguments);
    };
    // Values away from the initial ones, in an edit cell and in a drop-down cell.
    ASSERT_EQ(cli({"write", "F01.02", "10"}).exitCode, 0);
    ASSERT_EQ(cli({"write", "F00.03", "1"}).exitCode, 0);
    QTemporaryDir folder;
    const std::string file = folder.filePath("servo3.parameters").toStdString();
    ASSERT_EQ(cli({"backup", file}).exitCode, 0);
    const CliRun dump = cli({"dump", "--format", "json"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const auto drive = DumpedValues(dump.out);
    // An entry the expression failed to match would be missing without notice; the fixed count
    // turns that into a failure.
    ASSERT_EQ(drive.size(), 74u);
    // Written as "10" and shown as "10.00": the display text carries the parameter's two decimals,
    // and the edit cell must show the same form.
    ASSERT_EQ(drive.at("F01.02").display, "10.00");

    auto entry = std::make_unique<StationEntry>();
    entry->description.type = "DS200 Servo";
    entry->description.database = "DemoServo.db";
    ASSERT_EQ(LoadDeviceData(dataBase, entry.get()), 1);
    entry->SetStation(3);
    context.stationList.Append(std::move(entry));
    // The entry was moved into the list, so the local pointer is empty by now and the station is
    // looked up by its address.
    window->ParameterArea().LoadStationParameters(*context.stationList.Find(3));
    Settle();
    window->ParameterArea().SetFileChooser([&](bool) { return QString::fromStdString(file); });

    // The dialog is modal: it is read while it is open, then closed.
    std::map<std::string, DriveValue> shown;
    std::vector<std::string> comboCodes;
    // The timer has to run before the button is clicked: the click does not return while the modal
    // dialog is open, and only the dialog's own event loop can fire the timer.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        ui::WindowBase* dialog = FindOpenWindow(QStringLiteral("ParameterImportWnd"));
        if (dialog == nullptr) return;
        poll->stop();
        // Deleted later, because the timer is still running this very function, which it owns.
        poll->deleteLater();
        ui::PaintManager& m = dialog->GetPaintManager();
        auto* rows = dynamic_cast<ui::List*>(m.FindControl("ParameterList"));
        // A missing list leaves the result empty but still reaches the Cancel click below, so the
        // test fails on the count instead of hanging in the dialog.
        for (int i = 0; rows != nullptr && i < rows->GetCount(); ++i) {
            auto* row = dynamic_cast<ParameterInputItem*>(rows->GetItemAt(i));
            if (row == nullptr) continue;
            const std::string code = row->GetItemAt(ParameterInputItem::kCodeLabel)->GetText().toStdString();
            DriveValue value{static_cast<int>(row->GetRegister()), ""};
            if (auto* combo = dynamic_cast<ui::ComboBox*>(row->ValueCell())) {
                // For a drop-down the selected index stands for the raw value: F00.03, written as
                // 1, must show entry 1.
                value.raw = combo->GetCurSel();
                comboCodes.push_back(code);
            } else if (auto* edit = dynamic_cast<ui::Edit*>(row->ValueCell())) {
                value.display = edit->GetText().toStdString();
            }
            shown[code] = value;
        }
        m.SendNotify(m.FindControl("Cancel"), QStringLiteral("click"));
    });
    poll->start();
    window->GetPaintManager().SendNotify(Find("OpenDataBase"), QStringLiteral("click"));
    Settle();

    // Equal sizes, together with each dumped code being found below, mean that both sides hold the
    // same set of codes.
    ASSERT_EQ(shown.size(), drive.size());
    // Without a drop-down row the index comparison would go untested.
    EXPECT_FALSE(comboCodes.empty());
    for (const auto& [code, value] : drive) {
        ASSERT_EQ(shown.count(code), 1u) << code;
        EXPECT_EQ(shown[code].raw, value.raw) << code;
        const bool isCombo = std::find(comboCodes.begin(), comboCodes.end(), code) != comboCodes.end();
        // Drop-down rows left their display text empty, so they are compared by raw value alone.
        if (!isCombo) EXPECT_EQ(shown[code].display, value.display) << code;
    }
}
