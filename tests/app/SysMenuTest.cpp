/*
 * Drives the system menu of the main window through its language items and its quit item. A test
 * opens the menu with a right click on the caption, arms an answer for the coming message box
 * where one is expected, and clicks an item. The outcome is read from the language in the context,
 * from a private copy of the resource database and from the recorded quit codes. The answer has to
 * be armed before the click, and the box has to be gone before the results are read.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "AppTestSupport.h"
#include "app/SysMenu.h"
#include "devicedata/LanguageResources.h"
#include "ui/MenuElement.h"

namespace {

class SystemMenu : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        database = std::filesystem::path(dir.path().toStdString()) / "Resource.db";
        // Confirming a choice stores the language in the database, so the tests work on a copy in
        // a fresh temporary folder and leave the common resource file as it was.
        std::filesystem::copy_file(DRIVEDESK_RESOURCE_DB, database);
        ASSERT_TRUE(SwitchLanguage(LanguageTable::kEnglish, database));
        // The context gets the path of the copy, the same file the tests read back with
        // LoadLanguageTable.
        context.resourceDatabase = database;
    }
    SysMenu* OpenMenu() {
        window->SendMessage(ui::Msg::kNcRButtonDown, ui::HitTest::kCaption, ui::PackPoint(200, 20));
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* menu = dynamic_cast<SysMenu*>(widget);
            // A closed menu can still be among the top-level widgets, so hidden and destroyed ones
            // are passed over. Tests that open the menu twice need this to get the new one.
            if (menu && menu->isVisible() && !menu->IsDestroyed()) return menu;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    std::filesystem::path database;
};

TEST_F(SystemMenu, MarksTheActiveLanguage) {
    for (int language : {LanguageTable::kEnglish, LanguageTable::kChinese}) {
        context.language = language;
        SysMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->FindItem("SelectEnglish")->IsChecked(), language == LanguageTable::kEnglish);
        EXPECT_EQ(menu->FindItem("SelectChinese")->IsChecked(), language == LanguageTable::kChinese);
        // The menu is closed and the events are handled before the next language opens another
        // one.
        menu->Close(1);
        Settle();
    }
}

TEST_F(SystemMenu, CancellingTheConfirmationKeepsTheLanguageAndTheProcess) {
    SysMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // The record is shared with the helper, which marks it when the box appears, after the call
    // below has returned.
    auto box = std::make_shared<AnsweredBox>();
    AnswerNextMessageBox("MessageBoxCancelBtn", box);
    ClickControl(menu->FindItem("SelectChinese"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen; }));
    // Seeing the box is not enough: its answer takes effect as it closes, so the language is
    // checked once no message box is open.
    ASSERT_TRUE(ProcessEventsUntil([] { return FindOpenWindow("MessageBox") == nullptr; }));
    EXPECT_EQ(box->code, "22");
    EXPECT_EQ(context.language, LanguageTable::kEnglish);
    EXPECT_TRUE(quitCodes.empty());
    // Reading the file again shows that the stored language was left alone too, not just the one
    // in memory.
    EXPECT_EQ(LoadLanguageTable(database).Language(), LanguageTable::kEnglish);
}

TEST_F(SystemMenu, ConfirmingStoresTheChoiceAndEndsTheProcess) {
    SysMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    auto box = std::make_shared<AnsweredBox>();
    AnswerNextMessageBox("MessageBoxOKBtn", box);
    ClickControl(menu->FindItem("SelectChinese"));
    // The quit code is recorded and the test goes on, so its arrival serves as the sign that the
    // confirmation has been handled.
    ASSERT_TRUE(ProcessEventsUntil([this] { return !quitCodes.empty(); }));
    EXPECT_EQ(context.language, LanguageTable::kChinese);
    EXPECT_EQ(LoadLanguageTable(database).Language(), LanguageTable::kChinese);
}

TEST_F(SystemMenu, WithoutASelectedLanguageEitherCanBeChosen) {
    // With no language active, neither item counts as the current choice, and both must ask for
    // confirmation.
    context.languageTexts.SetLanguage(LanguageTable::kLanguageUnset);
    for (const char* item : {"SelectEnglish", "SelectChinese"}) {
        context.language = LanguageTable::kLanguageUnset;
        SysMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        auto box = std::make_shared<AnsweredBox>();
        AnswerNextMessageBox("MessageBoxCancelBtn", box);
        ClickControl(menu->FindItem(item));
        ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen; })) << item;
        ASSERT_TRUE(ProcessEventsUntil([] { return FindOpenWindow("MessageBox") == nullptr; }));
        EXPECT_EQ(box->code, "22");
        // Cancelling returns to the unset language.
        EXPECT_EQ(context.language, LanguageTable::kLanguageUnset);
    }
}

TEST_F(SystemMenu, ChoosingTheActiveLanguageDoesNothingAndTheFifthItemQuits) {
    SysMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    ClickControl(menu->FindItem("SelectEnglish"));
    Settle();
    EXPECT_EQ(context.language, LanguageTable::kEnglish);
    EXPECT_EQ(FindOpenWindow("MessageBox"), nullptr);
    // The first click used up the earlier menu, so quitting needs a newly opened one.
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    ClickControl(menu->FindItem("MenuQuit"));
    EXPECT_EQ(quitCodes, (std::vector<int>{0}));
}

}  // namespace
