/*
 * Starts the program in a chosen language, opens a project and checks the texts that reach the
 * window. The first test follows one parameter through the list, the shown page, the detail window
 * and the tree, then turns to the monitor page. The second saves the demo project from a Chinese
 * run and opens the result in an English one. Both rest on one rule: the language of the run, not
 * the one stored in the project, picks the device texts.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppTestSupport.h"
#include "RunningProgramFixture.h"
#include "app/Application.h"
#include "app/BusMenus.h"
#include "app/MonitorPageCommands.h"
#include "app/ParameterCommands.h"
#include "app/ProjectCommands.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/LanguageResources.h"
#include "views/ParameterArea.h"
#include "ui/List.h"
#include "views/ListOption.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"

namespace {

// The real start-up in a chosen language.
class ChineseInterface : public RunningProgram {};

TEST_F(ChineseInterface, TheDemoProjectOpensWithChineseDeviceTexts) {
    // The demo project was saved in English.
    ASSERT_TRUE(Start(LanguageTable::kChinese, DRIVEDESK_BIN_DIR "/demo.RZMProj"));
    // The project file names English, so a start that took the language from the file would fail
    // here.
    EXPECT_EQ(context->language, LanguageTable::kChinese);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(',').toStdString();
    ASSERT_NE(Window().GetNetBus(), nullptr);
    EXPECT_EQ(Window().GetNetBus()->StationCount(), 2);
    ASSERT_NE(context->stationList.Find(1), nullptr);
    ASSERT_NE(context->stationList.Find(2), nullptr);

    ui::List* list = ShowParameters(1);
    ASSERT_NE(list, nullptr);
    // A list this long shows that the full parameter table was loaded, and makes row 0 safe to
    // fetch.
    ASSERT_GT(list->GetCount(), 300);
    auto* first = dynamic_cast<ListOption*>(list->GetItemAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FunctionCode(), "F00.00");
    EXPECT_EQ(first->Name(), QStringLiteral("电机控制方式"));
    // The rows of the parameter page as they are shown.
    ClickControl(Window().GetPaintManager().FindControl(QStringLiteral("paramterArea")));
    // The page is drawn by later events, so the text is awaited rather than read straight after
    // the click.
    EXPECT_TRUE(ProcessEventsUntil([this] { return ShownTexts().contains(QStringLiteral("电机控制方式")); }));
    QStringList names;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i))) names << row->Name();
    }
    for (const QString& name : {QStringLiteral("加速时间1"), QStringLiteral("电机额定功率"),
                                QStringLiteral("故障自动复位次数")}) {
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    }
    // The detail window reads its help text from the same database.
    ClickControl(first->GetItemAt(ListOption::kDetailButton));
    EXPECT_TRUE(ProcessEventsUntil([this] { return !helps.isEmpty(); }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(',').toStdString();
    // value(0) yields an empty string when no help arrived, so a failed wait above ends in a
    // mismatch here and not in an out-of-range access.
    EXPECT_EQ(helps.value(0), QStringLiteral("可选：0：无速度传感器矢量控制；1：V/F控制；2：有速度传感器矢量控制。"));
    // The parameter tree names every function code in Chinese too.
    QStringList texts = ShownTexts();
    // The anchors demand code, spaces and name in one text; a bare name, as in the parameter list,
    // does not match.
    EXPECT_FALSE(texts.filter(QRegularExpression(QStringLiteral("^F00\\.00 +电机控制方式$"))).isEmpty());

    // The monitor page: monitored values, state texts and run-control buttons.
    ASSERT_TRUE(Window().MonitorPage().AddStationOnce(1));
    ClickControl(Window().GetPaintManager().FindControl(QStringLiteral("MonitorArea")));
    EXPECT_TRUE(ProcessEventsUntil([this] { return ShownTexts().contains(QStringLiteral("输出频率")); }));
    texts = ShownTexts();
    for (const QString& shown : {QStringLiteral("正转运行"), QStringLiteral("故障复位"), QStringLiteral("运行中")}) {
        EXPECT_TRUE(texts.contains(shown)) << shown.toStdString();
    }
    // The Chinese texts alone would not reveal a page that mixes both languages, so the English
    // ones must be absent.
    EXPECT_FALSE(texts.contains(QStringLiteral("Motor control mode")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Output frequency")));
}

TEST_F(ChineseInterface, AProjectSavedInChineseOpensInEnglish) {
    ASSERT_TRUE(Start(LanguageTable::kChinese, DRIVEDESK_BIN_DIR "/demo.RZMProj"));
    const std::filesystem::path saved = std::filesystem::path(dir.path().toStdString()) / "plant.RZMProj";
    // The chooser supplies the path that Save would otherwise ask the user for. It refers to the
    // local path, which lives until the test ends.
    Window().Projects().SetPathChooser([&saved](bool) { return std::optional<std::filesystem::path>(saved); });
    Window().Projects().Save();
    std::ifstream file(saved, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    ASSERT_NE(text.find("LanguageType=\"Chinese\""), std::string::npos) << text;
    // The stations keep naming the plain database: the running language picks the texts.
    EXPECT_NE(text.find("DataBase=\"DemoInverter.db\""), std::string::npos) << text;

    ASSERT_TRUE(Start(LanguageTable::kEnglish, saved));
    EXPECT_EQ(context->language, LanguageTable::kEnglish);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(',').toStdString();
    EXPECT_EQ(Window().GetNetBus()->StationCount(), 2);
    // The list is fetched again after the second start, as it belongs to the new window.
    ui::List* list = ShowParameters(2);
    ASSERT_NE(list, nullptr);
    auto* first = dynamic_cast<ListOption*>(list->GetItemAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), QStringLiteral("Motor control mode"));
}

}  // namespace
