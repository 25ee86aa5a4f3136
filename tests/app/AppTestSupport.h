#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "TestApplication.h"
#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/StationEntry.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"

// What a message box showed before it was answered.
struct AnsweredBox {
    bool seen = false;
    QString code;
    QString text;
    bool cancelShown = false;
    // The control that held the focus when the box came up.
    QString focused;
};

inline ui::WindowBase* FindOpenWindow(const QString& windowName) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<ui::WindowBase*>(widget);
        if (window && window->objectName() == windowName && window->isVisible() && !window->IsDestroyed()) {
            return window;
        }
    }
    return nullptr;
}

inline void ClickControl(ui::Control* control) {
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

// Waits (from inside the modal loop) for the next message box, records it and clicks the button.
inline void AnswerNextMessageBox(const QString& button, std::shared_ptr<AnsweredBox> record) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, record] {
        ui::WindowBase* box = FindOpenWindow(QStringLiteral("MessageBox"));
        if (box == nullptr) return;
        ui::PaintManager& manager = box->GetPaintManager();
        record->seen = true;
        if (ui::Control* code = manager.FindControl(QStringLiteral("Edit_ErrorCode")))
            record->code = code->GetText();
        if (ui::Control* text = manager.FindControl(QStringLiteral("Edit_HelpShow")))
            record->text = text->GetText();
        if (ui::Control* cancel = manager.FindControl(QStringLiteral("MessageBoxCancelBtn")))
            record->cancelShown = cancel->IsVisible();
        if (auto* focused = dynamic_cast<ui::Control*>(box->focusWidget())) record->focused = focused->GetName();
        poll->stop();
        poll->deleteLater();
        ClickControl(manager.FindControl(button));
    });
    poll->start();
}

// What the message boxes an action showed said, in order.
struct ShownBoxes {
    std::vector<QString> codes;
    std::vector<QString> texts;
};

// Runs the action, answering every message box it shows by handing it to answer (which must close it:
// a button, Esc, the window system's close).
inline ShownBoxes AnsweringBoxesWith(const std::function<void()>& action,
                                     const std::function<void(ui::WindowBase* box)>& answer) {
    ShownBoxes shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown, &answer] {
        ui::WindowBase* box = FindOpenWindow(QStringLiteral("MessageBox"));
        if (box == nullptr || !box->isVisible()) return;
        ui::PaintManager& manager = box->GetPaintManager();
        shown.codes.push_back(manager.FindControl(QStringLiteral("Edit_ErrorCode"))->GetText());
        shown.texts.push_back(manager.FindControl(QStringLiteral("Edit_HelpShow"))->GetText());
        answer(box);
    });
    poll.start(10);
    action();
    poll.stop();
    Settle();
    return shown;
}

// Runs the action, answering every message box it shows with the button (OK unless told).
inline ShownBoxes AnsweringBoxes(const std::function<void()>& action,
                                 const QString& button = QStringLiteral("MessageBoxOKBtn")) {
    return AnsweringBoxesWith(action, [&button](ui::WindowBase* box) {
        ClickControl(box->GetPaintManager().FindControl(button));
    });
}

// A language table whose text N reads "text N".
inline LanguageTable NumberedTexts(int count) {
    LanguageTable table;
    for (int id = 1; id <= count; ++id) table.Append("text " + std::to_string(id));
    table.SetLanguage(LanguageTable::kEnglish);
    return table;
}

// A main window on its own context, English skin, quitting recorded instead of ending the loop.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        context.languageTexts = NumberedTexts(30);
        context.language = LanguageTable::kEnglish;
        window = new MainFrameWnd(context);
        window->SetQuitHandler([this](int code) { quitCodes.push_back(code); });
        window->Create(nullptr, QString(), ui::WindowStyle::kOverlappedWindow, 0, 0, 0, 1000, 600);
        context.mainWindow = window;
        window->ShowWindow(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        Settle();
    }
    void TearDown() override {
        context.mainWindow = nullptr;
        delete window;
        context.StopWorkers();
    }
    ui::Control* Find(const char* name) { return window->GetPaintManager().FindControl(name); }

    QApplication& app = TestApplication();
    ApplicationContext context;
    MainFrameWnd* window = nullptr;
    std::vector<int> quitCodes;
};

// The main window with the demo inverter as stations 1 and 2. The link type is one without a device, so
// the commands need no open link.
class DemoStationsWindowFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        context.linkType = 0;
        for (int32_t address : {1, 2}) {
            auto entry = std::make_unique<StationEntry>();
            entry->description.type = "DD300 Inverter";
            entry->description.database = "DemoInverter.db";
            ASSERT_EQ(LoadDeviceData((DataBaseFolder() / "DemoInverter.db").string(), entry.get()), 1);
            entry->SetStation(address);
            context.stationList.Append(std::move(entry));
        }
    }
};
