#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppTestSupport.h"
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

// The real start-up with a copy of the delivered resource database, the language chosen in it as the
// language switch stores it.
class ChineseInterface : public ::testing::Test {
protected:
    void TearDown() override {
        Stop();
        // Later tests in this process read device databases in English.
        SetDeviceTextLanguage(LanguageTable::kEnglish);
    }

    // Starts the program in language, opening project when one is given. Any message box is answered
    // and recorded: a project refused for its language would show one.
    bool Start(int32_t language, const std::filesystem::path& project = {}) {
        Stop();
        context = std::make_unique<ApplicationContext>();
        application = std::make_unique<Application>(*context);
        const std::filesystem::path db = std::filesystem::path(dir.path().toStdString()) / "Resource.db";
        std::filesystem::remove(db);
        std::filesystem::copy_file(DRIVEDESK_RESOURCE_DB, db);
        if (!SwitchLanguage(language, db)) return false;
        watch = std::make_unique<QObject>();
        auto* poll = new QTimer(watch.get());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this] {
            ui::WindowBase* box = FindOpenWindow(QStringLiteral("MessageBox"));
            if (box == nullptr) return;
            ui::PaintManager& manager = box->GetPaintManager();
            // A message box shows a code; the parameter detail window a help text.
            if (ui::Control* code = manager.FindControl(QStringLiteral("Edit_ErrorCode"))) boxes << code->GetText();
            if (ui::Control* help = manager.FindControl(QStringLiteral("Edit_HelpShow"))) helps << help->GetText();
            ui::Control* close = manager.FindControl(QStringLiteral("MessageBoxOKBtn"));
            if (close == nullptr) close = manager.FindControl(QStringLiteral("MessageBoxCancelBtn"));
            ClickControl(close);
        });
        poll->start();
        return application->Start({db, QStringLiteral(DRIVEDESK_BIN_SKIN_DIR), project});
    }

    void Stop() {
        if (application) application->Shutdown();
        application.reset();
        context.reset();
        watch.reset();
    }

    MainFrameWnd& Window() { return *application->MainWindow(); }

    // What a user does to see a station's parameters: the station's menu, "load its parameters".
    ui::List* ShowParameters(int32_t station) {
        context->SelectStation(station);
        DeviceMenu menu(*context, Window().StationCommands(), nullptr);
        menu.Receive(DeviceMenu::kLoadStationParameters);
        return parameter_area::FindList(Window().GetPaintManager());
    }

    // The texts of every control of the main window that shows one.
    QStringList ShownTexts() {
        QStringList texts;
        for (QWidget* widget : Window().findChildren<QWidget*>()) {
            auto* control = dynamic_cast<ui::Control*>(widget);
            if (control != nullptr && !control->GetText().isEmpty()) texts << control->GetText();
        }
        return texts;
    }

    QApplication& app = TestApplication();
    QTemporaryDir dir;
    std::unique_ptr<ApplicationContext> context;
    std::unique_ptr<Application> application;
    std::unique_ptr<QObject> watch;  // owns the message box watch of the running program
    QStringList boxes;
    QStringList helps;
};

TEST_F(ChineseInterface, TheDemoProjectOpensWithChineseDeviceTexts) {
    // The demo project was saved in English.
    ASSERT_TRUE(Start(LanguageTable::kChinese, DRIVEDESK_BIN_DIR "/demo.RZMProj"));
    EXPECT_EQ(context->language, LanguageTable::kChinese);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(',').toStdString();
    ASSERT_NE(Window().GetNetBus(), nullptr);
    EXPECT_EQ(Window().GetNetBus()->StationCount(), 2);
    ASSERT_NE(context->stationList.Find(1), nullptr);
    ASSERT_NE(context->stationList.Find(2), nullptr);

    ui::List* list = ShowParameters(1);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetCount(), 300);
    auto* first = dynamic_cast<ListOption*>(list->GetItemAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FunctionCode(), "F00.00");
    EXPECT_EQ(first->Name(), QStringLiteral("电机控制方式"));
    // The rows of the parameter page as they are shown.
    ClickControl(Window().GetPaintManager().FindControl(QStringLiteral("paramterArea")));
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
    EXPECT_EQ(helps.value(0), QStringLiteral("可选：0：无速度传感器矢量控制；1：V/F控制；2：有速度传感器矢量控制。"));
    // The parameter tree names every function code in Chinese too.
    QStringList texts = ShownTexts();
    EXPECT_FALSE(texts.filter(QRegularExpression(QStringLiteral("^F00\\.00 +电机控制方式$"))).isEmpty());

    // The monitor page: monitored values, state texts and run-control buttons.
    ASSERT_TRUE(Window().MonitorPage().AddStationOnce(1));
    ClickControl(Window().GetPaintManager().FindControl(QStringLiteral("MonitorArea")));
    EXPECT_TRUE(ProcessEventsUntil([this] { return ShownTexts().contains(QStringLiteral("输出频率")); }));
    texts = ShownTexts();
    for (const QString& shown : {QStringLiteral("正转运行"), QStringLiteral("故障复位"), QStringLiteral("运行中")}) {
        EXPECT_TRUE(texts.contains(shown)) << shown.toStdString();
    }
    EXPECT_FALSE(texts.contains(QStringLiteral("Motor control mode")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Output frequency")));
}

TEST_F(ChineseInterface, AProjectSavedInChineseOpensInEnglish) {
    ASSERT_TRUE(Start(LanguageTable::kChinese, DRIVEDESK_BIN_DIR "/demo.RZMProj"));
    const std::filesystem::path saved = std::filesystem::path(dir.path().toStdString()) / "plant.RZMProj";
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
    ui::List* list = ShowParameters(2);
    ASSERT_NE(list, nullptr);
    auto* first = dynamic_cast<ListOption*>(list->GetItemAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), QStringLiteral("Motor control mode"));
}

}  // namespace
