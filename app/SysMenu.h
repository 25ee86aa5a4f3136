#pragma once

#include "ui/MenuWnd.h"

class ApplicationContext;
class MainFrameWnd;

// The main window's system menu (right button on the caption): Chinese, English, ..., Quit.
// Choosing the other language stores it and asks the main window to switch (message 1025).
class SysMenu : public ui::MenuWnd {
public:
    static constexpr int kChooseChinese = 3;
    static constexpr int kChooseEnglish = 4;
    static constexpr int kQuit = 7;

    SysMenu(ApplicationContext& context, MainFrameWnd* mainWindow);
    void Receive(int value) override;

protected:
    void OnMenuCreated() override;

private:
    ApplicationContext& context;
    MainFrameWnd* mainWindow;
};
