#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "AppTestSupport.h"
#include "app/Application.h"
#include "app/BusMenus.h"
#include "devicedata/LanguageResources.h"
#include "ui/List.h"
#include "views/ParameterArea.h"

// The real start-up with a copy of the delivered resource database, the language chosen in it as the
// language switch stores it.
class RunningProgram : public ::testing::Test {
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
