#include "app/SysMenu.h"

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "ui/MenuElement.h"

SysMenu::SysMenu(ApplicationContext& context, MainFrameWnd* mainWindow)
    : context(context), mainWindow(mainWindow) {}

void SysMenu::OnMenuCreated() {
    const bool english = context.language == LanguageTable::kEnglish;
    const bool chinese = context.language == LanguageTable::kChinese;
    if (ui::MenuElement* item = FindItem(QStringLiteral("SelectEnglish"))) item->SetChecked(english);
    if (ui::MenuElement* item = FindItem(QStringLiteral("SelectChinese"))) item->SetChecked(chinese);
}

void SysMenu::Receive(int value) {
    switch (value) {
        // From an unset language either choice is a change.
        case kChooseChinese:
            if (context.language != LanguageTable::kChinese) {
                context.language = LanguageTable::kChinese;
                mainWindow->PostMessage(MainFrameWnd::kMsgSwitchLanguage);
            }
            break;
        case kChooseEnglish:
            if (context.language != LanguageTable::kEnglish) {
                context.language = LanguageTable::kEnglish;
                mainWindow->PostMessage(MainFrameWnd::kMsgSwitchLanguage);
            }
            break;
        case kQuit:
            mainWindow->PostQuit(0);
            break;
        default:
            break;
    }
    MenuWnd::Receive(value);
}
