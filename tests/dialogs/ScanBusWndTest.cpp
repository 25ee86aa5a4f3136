/*
 * Runs the bus scan dialog against simulated stations or a scripted link, and checks what it
 * lists, adds and reports. The fixture hands the dialog its collaborators as callbacks that record
 * each call, so a test can compare the added stations, the messages and the running notices
 * afterwards. A scan runs on a worker while the window thread goes on handling events, so tests
 * wait by processing events and not by blocking. Cancelling, closing and destroying the window in
 * mid-scan each have to end the worker in order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "TestApplication.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "dialogs/DialogControls.h"
#include "dialogs/ScanBusWnd.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/SimulatedStations.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/List.h"
#include "ui/Progress.h"
#include "ui/WindowMessages.h"

namespace {

// Shared by the serial card and the simulated bus; with different numbers the card would not reach
// the stations.
constexpr int kPort = 9;

struct Added {
    std::string model;
    int32_t address;
    // Lets whole vectors of additions be compared, which checks their order and number as well.
    bool operator==(const Added&) const = default;
};

class ScanBus : public ::testing::Test {
protected:
    void SetUp() override {
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        link.StartExchange();
        link.serialCard->SetPort(kPort);
        link.serialCard->SetBaudRate(115200);
        // A fatal failure in SetUp keeps the test body from running, so no scan starts on a closed
        // port.
        ASSERT_TRUE(link.serialCard->Open());
    }
    // Runs before the fixture's members are destroyed, so the dialog and its worker are gone while
    // the link they use still exists.
    void TearDown() override { delete dialog; }

    // On the serial link to the simulated bus, or on a scripted link when one is given.
    void Open(scripted_link::ScriptedLink* scripted = nullptr) {
        ScanBusWnd::Collaborators parts;
        parts.exchange = link.exchangeThread.get();
        parts.requests = link.requestQueue.get();
        parts.link = {100, 1, true};
        // A scripted link replaces the exchange, the request queue and the link settings together,
        // and adds the integrity record, so nothing of the serial link stays in use.
        if (scripted != nullptr) {
            parts.exchange = scripted;
            parts.requests = &scripted->requests;
            parts.integrity = scripted->integrity;
            parts.link = {50, 0, true};
        }
        parts.models = {{"Maker", "DD300 Inverter", "", "DemoInverter.db", "", "COM", "Inventer"},
                        {"Maker", "DD500 Servo", "", "DemoServo.db", "", "COM", "Servo"}};
        parts.inProject = [this](int32_t address) { return inProject.count(address) > 0; };
        // Only records the request. inProject is not updated, so a test decides alone which
        // addresses count as known.
        parts.addStation = [this](const DeviceDescription& model, int32_t address) {
            added.push_back({model.type, address});
            return true;
        };
        parts.scanRunning = [this](bool running) { runningTold.push_back(running); };
        // arg() fills only the lowest placeholder, here with the text's id; the rest is left for
        // the dialog. Text 59 starts as "text59 %2 %3 %4" and reads "text59 3 %3 %4" once a count
        // of 3 is filled in, so the status shows both which text was used and its values.
        parts.text = [](int id) { return QStringLiteral("text%1 %2 %3 %4").arg(id); };
        parts.showMessage = [this](int id, const QString& text) {
            messages.push_back(id);
            messageTexts.push_back(text);
        };
        dialog = new ScanBusWnd(std::move(parts), result);
        dialog->Create(nullptr, QStringLiteral("ScanBusWnd"), ui::WindowStyle::kDialog, 0, 0, 0, 520, 480);
        dialog->ShowWindow(true);
        Settle();
    }
    ui::Control* Find(const QString& name) { return dialog->GetPaintManager().FindControl(name); }
    void Click(const QString& name) { Find(name)->Notify(QStringLiteral("click")); }
    void Scan(int from, int to) {
        Find(scan_bus_dialog::kFrom)->SetText(QString::number(from));
        Find(scan_bus_dialog::kTo)->SetText(QString::number(to));
        Click(scan_bus_dialog::kStart);
    }
    bool WaitForScanEnd() {
        return ProcessEventsUntil([this] { return !dialog->IsScanning(); }, 60000);
    }
    // Returns the addresses in list order. A row carries its address as its register address, and
    // its name must be built from the same number, because ticks and times are looked up by such
    // names.
    std::vector<int> Rows() {
        std::vector<int> rows;
        auto* list = dynamic_cast<ui::List*>(Find(scan_bus_dialog::kFound));
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
            ui::Control* row = list->GetItemAt(i);
            EXPECT_EQ(row->GetName(), scan_bus_dialog::RowName(static_cast<int>(row->GetRegisterAddr())));
            rows.push_back(static_cast<int>(row->GetRegisterAddr()));
        }
        return rows;
    }
    // A missing tick box also reads as unticked, so an expected false means something only after
    // Rows() has shown that the row exists.
    bool Ticked(int address) {
        auto* tick = dynamic_cast<ui::CheckBox*>(Find(scan_bus_dialog::TickName(address)));
        return tick != nullptr && tick->GetCheck();
    }
    ui::Progress* Bar() { return dynamic_cast<ui::Progress*>(Find(scan_bus_dialog::kProgress)); }

    QApplication& app = TestApplication();
    // Declared before the link, so it is destroyed after it and the stations outlive the card that
    // talks to them.
    SimulatedStations bus{kPort, {3, 7, 9}};
    LinkStack link;
    ScanBusWnd* dialog = nullptr;
    int32_t result = 0;
    std::set<int32_t> inProject;
    std::vector<Added> added;
    std::vector<bool> runningTold;
    std::vector<int> messages;
    std::vector<QString> messageTexts;
};

TEST_F(ScanBus, OffersTheWholeBusAndTheKnownModels) {
    Open();
    EXPECT_EQ(Find(scan_bus_dialog::kFrom)->GetText(), "1");
    EXPECT_EQ(Find(scan_bus_dialog::kTo)->GetText(), "247");
    EXPECT_EQ(Find(scan_bus_dialog::kModel)->GetText(), "DD300 Inverter");
    EXPECT_TRUE(Find(scan_bus_dialog::kStart)->IsEnabled());
    EXPECT_FALSE(Find(scan_bus_dialog::kCancel)->IsEnabled());
}

TEST_F(ScanBus, FindsExactlyTheAnsweringStationsAndAddsTheTickedOnes) {
    // Set before the scan, because membership decides whether a found row starts ticked.
    inProject = {7};
    Open();
    Scan(1, 10);
    EXPECT_TRUE(dialog->IsScanning());
    EXPECT_FALSE(Find(scan_bus_dialog::kStart)->IsEnabled());
    ASSERT_TRUE(WaitForScanEnd());
    EXPECT_EQ(Rows(), (std::vector<int>{3, 7, 9}));
    // Progress counts the addresses asked, not the stations found: 10 for the range 1 to 10, with
    // three answers.
    EXPECT_EQ(Bar()->GetValue(), 10);
    EXPECT_EQ(Bar()->GetMaxValue(), 10);
    // A station the project already holds is offered unticked.
    EXPECT_TRUE(Ticked(3));
    EXPECT_FALSE(Ticked(7));
    EXPECT_TRUE(Ticked(9));
    EXPECT_FALSE(Find(scan_bus_dialog::TimeName(3))->GetText().isEmpty());
    EXPECT_EQ(Find(scan_bus_dialog::kStatus)->GetText(), "text59 3 %3 %4");
    // The bus view's polling is told to rest for the scan and to come back after it.
    EXPECT_EQ(runningTold, (std::vector<bool>{true, false}));

    // Even ticked by hand, a station of the project is not added twice.
    dynamic_cast<ui::CheckBox*>(Find(scan_bus_dialog::TickName(7)))->SetCheck(true);
    dynamic_cast<ui::CheckBox*>(Find(scan_bus_dialog::TickName(9)))->SetCheck(false);
    // Item 1 is the second model, which shows that the chosen model is used and not the one
    // preselected.
    dynamic_cast<ui::ComboBox*>(Find(scan_bus_dialog::kModel))->SelectItem(1);
    Click(scan_bus_dialog::kAdd);
    // Of the three rows only 3 is left: 7 is ticked but already in the project, and 9 was
    // unticked.
    EXPECT_EQ(added, (std::vector<Added>{{"DD500 Servo", 3}}));
    EXPECT_EQ(result, DialogWnd::kResultOk);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScanBus, AddPutsEveryNewStationIntoTheProject) {
    Open();
    Scan(1, 10);
    ASSERT_TRUE(WaitForScanEnd());
    Click(scan_bus_dialog::kAdd);
    // With an empty project all found rows start ticked, and they are added in address order with
    // the preselected first model.
    EXPECT_EQ(added, (std::vector<Added>{{"DD300 Inverter", 3}, {"DD300 Inverter", 7}, {"DD300 Inverter", 9}}));
}

TEST_F(ScanBus, CancelStopsTheScanBetweenAddresses) {
    Open();
    Scan(1, 247);
    // Waits until at least one address has been asked, so that the cancel meets a scan that is
    // really under way.
    ASSERT_TRUE(ProcessEventsUntil([this] { return Bar()->GetValue() >= 1; }, 30000));
    Click(scan_bus_dialog::kCancel);
    ASSERT_TRUE(WaitForScanEnd());
    const int asked = Bar()->GetValue();
    // Stopping short of 247 proves that the scan was cut off and did not simply finish.
    EXPECT_LT(asked, 247);
    EXPECT_TRUE(Find(scan_bus_dialog::kStatus)->GetText().startsWith("text60 "));
    EXPECT_EQ(runningTold, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Find(scan_bus_dialog::kStart)->IsEnabled());
    // Nothing more arrives once it has stopped.
    Settle();
    // An unchanged value after the events have been handled shows that no late progress was still
    // queued.
    EXPECT_EQ(Bar()->GetValue(), asked);
}

TEST_F(ScanBus, ClosingWhileScanningCancelsAndClosesOnceTheScanHasStopped) {
    Open();
    Scan(1, 247);
    ASSERT_TRUE(ProcessEventsUntil([this] { return Bar()->GetValue() >= 1; }, 30000));
    Click(QStringLiteral("close_praph_btn"));
    // The window thread goes on: the window closes when the worker's end comes in.
    ASSERT_TRUE(ProcessEventsUntil([this] { return result == DialogWnd::kResultClosed; }, 30000));
    EXPECT_FALSE(dialog->IsScanning());
    EXPECT_LT(Bar()->GetValue(), 247);
    EXPECT_EQ(runningTold, (std::vector<bool>{true, false}));
}

TEST_F(ScanBus, AWindowDestroyedWhileScanningStopsItsWorkerFirst) {
    Open();
    Scan(1, 247);
    ASSERT_TRUE(ProcessEventsUntil([this] { return Bar()->GetValue() >= 1; }, 30000));
    delete dialog;  // as at the program's end: joins the worker, which stops at its next address
    dialog = nullptr;
    // Checked before any further events are handled: the destructor itself must report the end of
    // the scan, or the polling would stay at rest.
    EXPECT_EQ(runningTold, (std::vector<bool>{true, false}));
    Settle();  // what the worker posted last went with the window
}

// Only clean answers are listed; two drives at one address and addresses with no reliable answer are
// named in a message each, and the spoiled frames heard are told with the result.
TEST_F(ScanBus, ListsOnlyCleanAnswersAndNamesTheAddressesItCouldNotTrust) {
    using namespace scripted_link;
    // Address 6 spoils its first answer and gives a clean one when asked again, so it is still
    // listed. Addresses without a script stay silent. The link is local to this test and would be
    // gone by the time TearDown deletes the dialog.
    ScriptedLink scripted({{3, {CleanAnswer}},
                           {4, {Spoiled(LineAnomaly::SecondAnswer)}},
                           {5, {Spoiled(LineAnomaly::SpoiledFrame)}},
                           {6, {Spoiled(LineAnomaly::StrayFrame), CleanAnswer}}});
    Open(&scripted);
    Scan(1, 8);
    ASSERT_TRUE(WaitForScanEnd());
    EXPECT_EQ(Rows(), (std::vector<int>{3, 6}));
    // A second answer once at 4, noise twice at 5, a stray frame once at 6.
    EXPECT_EQ(Find(scan_bus_dialog::kStatus)->GetText(), "text59 2 %3 %4  text86 4 %3 %4");
    // Message 87 names the address with two answers, 88 the one with no reliable answer. The
    // silent addresses and the recovered 6 get none.
    EXPECT_EQ(messages, (std::vector<int>{87, 88}));
    EXPECT_EQ(messageTexts, (std::vector<QString>{"text87 4 %3 %4", "text88 5 %3 %4"}));
    delete dialog;  // before the link it was given
    dialog = nullptr;
}

TEST_F(ScanBus, ACleanLineSaysNothingMore) {
    scripted_link::ScriptedLink scripted({{2, {scripted_link::CleanAnswer}}});
    Open(&scripted);
    Scan(1, 4);
    ASSERT_TRUE(WaitForScanEnd());
    EXPECT_EQ(Rows(), std::vector<int>{2});
    // The whole status is compared, so an added part about spoiled frames, like text 86 above,
    // would fail here.
    EXPECT_EQ(Find(scan_bus_dialog::kStatus)->GetText(), "text59 1 %3 %4");
    EXPECT_TRUE(messages.empty());
    delete dialog;  // before the link it was given
    dialog = nullptr;
}

// The bounds are texts and not numbers, so that an empty box can be a case too.
struct RangeCase {
    const char* name;
    const char* from;
    const char* to;
};

class ScanBusRange : public ScanBus, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ScanBusRange, RefusesARangeOutsideTheBusOrBackwards) {
    Open();
    Find(scan_bus_dialog::kFrom)->SetText(GetParam().from);
    Find(scan_bus_dialog::kTo)->SetText(GetParam().to);
    Click(scan_bus_dialog::kStart);
    EXPECT_FALSE(dialog->IsScanning());
    EXPECT_EQ(messages, std::vector<int>{62});
    // The range is judged before the scan is announced, so a refusal never puts the polling to
    // rest.
    EXPECT_TRUE(runningTold.empty());
}

// The first two rows break the lower bound, "248" is one past the last station, and 10 to 9 has
// valid ends in the wrong order.
INSTANTIATE_TEST_SUITE_P(Ranges, ScanBusRange,
                         ::testing::Values(RangeCase{"Zero", "0", "10"}, RangeCase{"Empty", "", "10"},
                                           RangeCase{"Broadcast", "1", "248"},
                                           RangeCase{"Backwards", "10", "9"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
