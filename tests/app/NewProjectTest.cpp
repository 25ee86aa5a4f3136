/*
 * Tests the new-project wizard in two ways. Most tests open it alone, over a small device
 * catalogue in a temporary folder, with fixture members as its targets: its choice and link types
 * show up in those members, and its message boxes and additions arrive through callbacks that
 * record them. The last test starts it from the main window and checks the station that comes out.
 * A wizard opened alone stays an object after it has closed, and is deleted by the test or the
 * fixture.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "AppTestSupport.h"
#include "app/NewProject.h"
#include "devicedata/DeviceCatalogue.h"
#include "devicedata/StationList.h"
#include "ui/ComboBox.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/ListContainerElement.h"
#include "ui/Option.h"
#include "views/CDeviceTreeUI.h"
#include "views/NetBus.h"

namespace {

// Company A makes two inverters, one on serial or CAN, one on USB; company S makes a servo.
constexpr const char* kCatalogue = R"(<?xml version="1.0"?>
<DeviceList>
  <Inventer company="A">
    <Device company="A" type="X1" Picture="Inverter.png" CommType="COM-CANBUS" Version="V1.05" Database="DemoInverter.db"/>
    <Device company="A" type="X2" Picture="Inverter.png" CommType="USB" Version="V2.00" Database="DemoInverter.db"/>
  </Inventer>
  <Servo company="S">
    <Device company="S" type="S1" Picture="Servo.png" CommType="CANBUS" Version="V3.00" Database="DemoServo.db"/>
  </Servo>
</DeviceList>
)";

class NewProjectWizard : public ::testing::Test {
protected:
    // The application object comes first, as Qt needs it before a widget is made. The folder
    // carries the test's name, so different tests running side by side do not write to the same
    // one.
    void SetUp() override {
        TestApplication();
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        folder = std::filesystem::temp_directory_path() /
                 ("drivedesk-wizard-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        // The unnamed stream closes at the end of the statement, so the catalogue is complete on
        // disk before a wizard opens it.
        std::ofstream(folder / "DeviceList.xml") << kCatalogue;
    }
    void TearDown() override {
        // Done here, while the members the wizard was given still exist. Tests that delete it
        // themselves set the pointer to null, and deleting null does nothing.
        delete wizard;
        std::filesystem::remove_all(folder);
    }

    void AddExisting(std::initializer_list<int32_t> addresses) {
        for (int32_t address : addresses) {
            auto entry = std::make_unique<StationEntry>();
            entry->SetStation(address);
            stations.Append(std::move(entry));
        }
    }
    // The box callback records the code and returns the answer as it stands at that moment, so a
    // case sets it beforehand. The add callback only records too: the station list does not grow
    // when the wizard adds an address.
    void Open() {
        NewProjectTargets targets{catalogue,
                                  folder / "DeviceList.xml",
                                  stations,
                                  choice,
                                  chosenLinkType,
                                  projectLinkType,
                                  [this](int code) {
                                      boxes.push_back(code);
                                      return answer;
                                  },
                                  [this](const DeviceDescription& description, int32_t address) {
                                      added.push_back(address);
                                      addedModels.push_back(description);
                                      return true;
                                  }};
        wizard = new NewProject(std::move(targets));
        wizard->Create(nullptr, QStringLiteral("NewProject"), ui::WindowStyle::kDialog, 0, 0, 0, 780, 520);
        wizard->ShowWindow(true);
        Settle();
    }
    template <typename T = ui::Control>
    T* Find(const char* name) {
        return dynamic_cast<T*>(wizard->GetPaintManager().FindControl(QLatin1String(name)));
    }
    void Click(const char* name) { Find(name)->Notify(QStringLiteral("click")); }
    void SelectOption(const char* name) { Find<ui::Option>(name)->Selected(true); }
    // The entry is set before the notification goes out, so a handler that looks at the box finds
    // the new choice.
    void Choose(const char* combo, int index) {
        Find<ui::ComboBox>(combo)->SelectItem(index, false);
        Find(combo)->Notify(QStringLiteral("itemselect"), index);
    }
    std::vector<QString> Entries(const char* combo) { return wizard->EntriesOf(QLatin1String(combo)); }
    bool IsOpen() const { return !wizard->IsDestroyed() && wizard->isVisible(); }

    std::filesystem::path folder;
    DeviceCatalogue catalogue;
    StationList stations;
    DeviceDescription choice;
    // In the cases below COM is 1, CANBUS 2 and USB 3.
    int chosenLinkType = 1;
    std::atomic<int> projectLinkType{1};
    int answer = 2;
    std::vector<int> boxes;
    std::vector<int32_t> added;
    std::vector<DeviceDescription> addedModels;
    NewProject* wizard = nullptr;
};

// The highest address counts, not the last in the list: 1, 3, 2 gives 4 and 5. The end address can
// be edited only once several stations are to be added.
TEST_F(NewProjectWizard, ProposesTheTwoAddressesAfterTheHighestStation) {
    AddExisting({1, 3, 2});
    Open();
    EXPECT_EQ(Find("StartAddress")->GetText(), QStringLiteral("4"));
    EXPECT_EQ(Find("EndAddress")->GetText(), QStringLiteral("5"));
    EXPECT_TRUE(Find<ui::Edit>("EndAddress")->IsReadOnly());
    SelectOption("MultSelect");
    EXPECT_FALSE(Find<ui::Edit>("EndAddress")->IsReadOnly());
}

TEST_F(NewProjectWizard, ConfirmAddsTheChosenAddressesOrRefusesTakenOnes) {
    struct Case {
        const char* name;
        bool range;
        const char* start;
        const char* end;
        std::vector<int32_t> added;
        std::vector<int> boxes;
        bool closed;
    };
    // Stations 1 to 3 exist. An address outside 1 to 247 (0 would reach every drive) keeps the wizard
    // open with the station address message.
    constexpr int kInvalid = NewProject::kAddressInvalidText;
    // Box 26 reports a taken address. A range is added whole or not at all: 3 to 5 meets station
    // 3, so 4 and 5 are not added either. Both ends must lie in 1 to 247 and the end must not be
    // below the start, so 245 to 248 and 8 to 6 are refused. A single address goes through with an
    // empty end box, and 12abc is refused as a whole, not read as 12.
    const Case cases[] = {
        {"SingleFree", false, "4", "", {4}, {}, true},
        {"SingleLast", false, "247", "", {247}, {}, true},
        {"SingleTaken", false, "2", "", {}, {26}, false},
        {"RangeFree", true, "4", "6", {4, 5, 6}, {}, true},
        {"RangeUpToTheLast", true, "246", "247", {246, 247}, {}, true},
        {"RangeOverlappingOneStation", true, "3", "5", {}, {26}, false},
        {"RangeEndBelowStart", true, "8", "6", {}, {kInvalid}, false},
        {"NotAnAddress", false, "x", "", {}, {kInvalid}, false},
        {"DigitsThenLetters", false, "12abc", "", {}, {kInvalid}, false},
        {"Broadcast", false, "0", "", {}, {kInvalid}, false},
        {"Reserved", false, "248", "", {}, {kInvalid}, false},
        {"ByteMax", false, "255", "", {}, {kInvalid}, false},
        {"RangeIntoReserved", true, "245", "248", {}, {kInvalid}, false},
        {"RangeFromBroadcast", true, "0", "2", {}, {kInvalid}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stations.Clear();
        AddExisting({1, 2, 3});
        added.clear();
        boxes.clear();
        Open();
        if (c.range) SelectOption("MultSelect");
        Find("StartAddress")->SetText(QLatin1String(c.start));
        Find("EndAddress")->SetText(QLatin1String(c.end));
        Click("NewProjectOK");
        Settle();
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(!IsOpen(), c.closed);
        delete wizard;
        wizard = nullptr;
    }
}

// A choice refills the lists that depend on it and takes their first entries, from the kind of
// device down to the link type, so the choice is already filled when the wizard opens. It is
// updated with each selection made here, before the wizard is confirmed.
TEST_F(NewProjectWizard, CascadeOffersEveryLinkTypeOfTheModelAndFindsItsPictureAndDatabase) {
    Open();
    EXPECT_EQ(Entries("CompanyName"), (std::vector<QString>{"A"}));
    EXPECT_EQ(Entries("DeviceType"), (std::vector<QString>{"X1", "X2"}));
    EXPECT_EQ(Entries("SoftwareVersion"), (std::vector<QString>{"V1.05"}));
    // Two link types joined by a dash: both, in order.
    EXPECT_EQ(Entries("Combo_CommType"), (std::vector<QString>{"COM", "CANBUS"}));
    EXPECT_EQ(choice.kind, "Inventer");
    EXPECT_EQ(choice.company, "A");
    EXPECT_EQ(choice.type, "X1");
    EXPECT_EQ(choice.linkType, "COM");
    EXPECT_EQ(choice.database, "DemoInverter.db");
    EXPECT_EQ(Find("ProjectName")->GetText(), QStringLiteral("X1"));
    EXPECT_EQ(Find("DataBasePath")->GetText(), QStringLiteral("DemoInverter.db"));
    EXPECT_EQ(Find("PicturePath")->GetText(), QStringLiteral("Inverter.png"));
    EXPECT_EQ(Find<ui::Container>("BasicConfig")->GetCount(), 1);

    Choose("Combo_CommType", 1);
    EXPECT_EQ(choice.linkType, "CANBUS");
    EXPECT_EQ(chosenLinkType, 2);

    // A link type without a dash is the only entry.
    Choose("DeviceType", 1);
    EXPECT_EQ(Entries("Combo_CommType"), (std::vector<QString>{"USB"}));
    EXPECT_EQ(Entries("SoftwareVersion"), (std::vector<QString>{"V2.00"}));
    EXPECT_EQ(chosenLinkType, 3);

    SelectOption("ServoProject");
    EXPECT_EQ(Entries("CompanyName"), (std::vector<QString>{"S"}));
    EXPECT_EQ(Entries("DeviceType"), (std::vector<QString>{"S1"}));
    EXPECT_EQ(choice.kind, "Servo");
    EXPECT_EQ(choice.database, "DemoServo.db");
}

// The project starts on link type 1 in each case. Choosing COM, also 1, asks nothing; choosing
// CANBUS, 2, brings box 4, and there the answer 2 changes the project's type while 3 leaves it.
// The station is added in all three cases, even when the change is declined, and gets address 1
// because the station list stays empty.
TEST_F(NewProjectWizard, AnotherLinkTypeThanTheProjectsAsksFirst) {
    struct Case {
        const char* name;
        int commTypeIndex;  // 0 COM, 1 CANBUS
        int answer;
        std::vector<int> boxes;
        int projectLinkType;
    };
    const Case cases[] = {
        {"SameLinkTypeAsksNothing", 0, 2, {}, 1},
        {"OtherLinkTypeConfirmed", 1, 2, {4}, 2},
        {"OtherLinkTypeDeclined", 1, 3, {4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projectLinkType = 1;
        boxes.clear();
        added.clear();
        answer = c.answer;
        Open();
        Choose("Combo_CommType", c.commTypeIndex);
        Click("NewProjectOK");
        Settle();
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(projectLinkType.load(), c.projectLinkType);
        EXPECT_EQ(added, (std::vector<int32_t>{1}));
        delete wizard;
        wizard = nullptr;
    }
}

TEST_F(NewProjectWizard, CancelAddsNothingAndTheDemonstrationTreeOpensByItsFolderRow) {
    Open();
    CDeviceTreeUI* tree = wizard->DeviceTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_GE(tree->Root()->children.size(), 1u);
    // Within this test the name hides the fixture's folder member, which is a path.
    CDeviceTreeUI::Node* folder = tree->Root()->children.front().get();
    ASSERT_FALSE(folder->children.empty());
    EXPECT_FALSE(folder->children.front()->element->IsVisible());
    folder->element->Notify(QStringLiteral("itemclick"));
    EXPECT_TRUE(folder->children.front()->element->IsVisible());

    Click("CancelNewProject");
    Settle();
    EXPECT_FALSE(IsOpen());
    EXPECT_TRUE(added.empty());
}

class NewProjectCommand : public MainWindowFixture {};

TEST_F(NewProjectCommand, WizardAddsAStationWithItsDatabaseAndIconAndSelectsIt) {
    bool pressed = false;
    // The click below may not return until the wizard closes, so OK is pressed from a timer that
    // is already running and looks for the window every 10 ms.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &pressed] {
        ui::WindowBase* wizard = FindOpenWindow(QStringLiteral("NewProject"));
        if (wizard == nullptr) return;
        // Stopped before the click, so that an event loop run by it cannot fire the timer again.
        // The timer is still inside its own signal here, hence deleteLater and not delete.
        poll->stop();
        poll->deleteLater();
        pressed = true;
        ClickControl(wizard->GetPaintManager().FindControl(QStringLiteral("NewProjectOK")));
    });
    poll->start();
    ClickControl(Find("NewProject"));
    Settle();
    ASSERT_TRUE(pressed);
    ASSERT_EQ(context.stationList.Count(), 1u);
    StationEntry* station = context.stationList.At(0);
    EXPECT_EQ(station->station, 1);
    EXPECT_EQ(station->description.database, "DemoInverter.db");
    // Grouped parameters show that the database was loaded, not just named.
    EXPECT_GT(station->Data().GroupedParameterCount(), 0u);
    EXPECT_EQ(window->GetNetBus()->StationCount(), 1);
    EXPECT_EQ(context.SelectedEntry(), station);
}

}  // namespace
