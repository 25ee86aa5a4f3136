/*
 * Ticks the current language when the menu is built and turns a chosen entry into a context change
 * and a hook call. Receive gets the entry's value, Choose compares the language with the stored
 * one, and the base class then handles the same value.
 */
#include "app/SysMenu.h"

#include "app/ApplicationContext.h"
#include "app/MainWindowControls.h"
#include "ui/MenuElement.h"

SysMenu::SysMenu(ApplicationContext& context, Hooks hooks) : context(context), hooks(std::move(hooks)) {}

void SysMenu::OnMenuCreated() {
    const bool english = context.language == LanguageTable::kEnglish;
    const bool chinese = context.language == LanguageTable::kChinese;
    // Both entries are set, so the tick follows the context alone; with neither language set, both
    // stay unticked.
    if (ui::MenuElement* item = FindItem(main_window::kSelectEnglish)) item->SetChecked(english);
    if (ui::MenuElement* item = FindItem(main_window::kSelectChinese)) item->SetChecked(chinese);
}

void SysMenu::Choose(int32_t language) {
    // From an unset language either choice is a change.
    if (context.language == language) return;
    // Stored before the hook is called, because the hook takes no argument and has to find the new
    // language in the context.
    context.language = language;
    if (hooks.switchLanguage) hooks.switchLanguage();
}

void SysMenu::Receive(int value) {
    switch (value) {
        case kChooseChinese:
            Choose(LanguageTable::kChinese);
            break;
        case kChooseEnglish:
            Choose(LanguageTable::kEnglish);
            break;
        case kQuit:
            if (hooks.quit) hooks.quit();
            break;
        default:
            break;
    }
    // Every value is passed on, including the ones not handled above, and only after the hooks
    // have run.
    MenuWnd::Receive(value);
}
