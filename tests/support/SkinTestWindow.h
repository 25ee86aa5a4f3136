#pragma once

#include <QTest>
#include <vector>

#include "tests/ui/TestApplication.h"
#include "ui/Control.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"

// A top-level window built from a skin text, for tests of the controls in it: it records what the
// controls notify, so a test sees which control was clicked or changed.
class SkinTestWindow : public ui::WindowBase, public ui::NotifyReceiver {
public:
    enum class Wait { kExposed, kActive };

    explicit SkinTestWindow(const char* skin) : skin(skin) {}

    // The senders of "click" notifications, in order.
    std::vector<QString> clicks;
    // Every notification but focus moves, as "type sender"; focus moves happen in passing and would
    // hide what a test looks for.
    std::vector<QString> notes;

    // Creates and shows the window, waits until it is on screen (and active, for tests that need the
    // keyboard) and runs the deferred layout; false when it never got there.
    bool Show(const char* title, int width, int height, Wait wait = Wait::kExposed) {
        Create(nullptr, title, ui::WindowStyle::kOverlappedWindow, 0, 0, 0, width, height);
        ShowWindow(true);
        const bool shown =
            wait == Wait::kActive ? QTest::qWaitForWindowActive(this) : QTest::qWaitForWindowExposed(this);
        Settle();
        return shown;
    }

    ui::Control* Find(const char* name) { return GetPaintManager().FindControl(name); }

    void Notify(ui::Notification& msg) override {
        if (msg.type == QLatin1String("click")) clicks.push_back(msg.sender->GetName());
        if (msg.type != QLatin1String("setfocus") && msg.type != QLatin1String("killfocus")) {
            notes.push_back(msg.type + " " + msg.sender->GetName());
        }
    }

protected:
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override {
        if (message == ui::Msg::kCreate) {
            BuildSkin(skin, nullptr, this);
            return 0;
        }
        return WindowBase::HandleMessage(message, wParam, lParam);
    }

private:
    const char* skin;
};
