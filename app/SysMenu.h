#pragma once

#include <cstdint>
#include <functional>

#include "ui/MenuWnd.h"

class ApplicationContext;

// The main window's system menu (right button on the caption): Chinese, English, ..., Quit.
// Choosing the other language stores it and asks the main window to switch.
class SysMenu : public ui::MenuWnd {
public:
    static constexpr int kChooseChinese = 3;
    static constexpr int kChooseEnglish = 4;
    static constexpr int kQuit = 7;

    struct Hooks {
        std::function<void()> switchLanguage;  // the chosen language is stored in the context
        std::function<void()> quit;
    };

    SysMenu(ApplicationContext& context, Hooks hooks);
    void Receive(int value) override;

protected:
    void OnMenuCreated() override;

private:
    void Choose(int32_t language);

    ApplicationContext& context;
    Hooks hooks;
};
