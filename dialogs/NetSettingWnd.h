#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "devicedata/TextIds.h"
#include "dialogs/DialogWnd.h"
#include "files/CommunicationConfigFile.h"
#include "platform/SerialAdapterNames.h"

class ActiveLinkSettings;
struct LinkStack;

// What the link settings dialog works on; none of it is owned.
struct NetSettingTargets {
    // The link devices and the current link type.
    LinkStack& links;
    // The settings in force: the dialog shows them and confirming replaces them.
    ActiveLinkSettings& active;
    // Where confirmed settings are saved as the defaults.
    std::filesystem::path defaultsFile;
    // Shows message box N and returns its answer (2 is OK).
    std::function<int(int)> askUser;
    // Language text N.
    std::function<QString(int)> text;
    // Tells the user of a problem with the saved settings file (one that cannot be read or written).
    std::function<void(const QString&)> report;
    // Where the system names the serial adapters (links named after each adapter), for the port list.
    std::filesystem::path serialByIdFolder = kSerialByIdFolder;
};

// The modal dialog in which the user picks the link type (a page each for serial, CAN and USB) and
// the link's settings. It shows the settings in force and says where they came from (the open project
// or the saved defaults). Confirming switches the link type (after asking), puts everything shown in
// force, saves it as the defaults and hands it to the link devices; cancelling changes nothing. Ends
// with result 1 however it is closed.
class NetSettingWnd : public DialogWnd {
public:
    static constexpr int kSwitchLinkTypeText = TextId::ID_MSG_LINK_TYPE_CHANGE;
    // The source label: the shown page's settings come from the open project, or are the saved defaults.
    static constexpr int kFromProjectText = TextId::ID_LINK_SETTINGS_FROM_PROJECT;
    static constexpr int kFromDefaultsText = TextId::ID_LINK_SETTINGS_FROM_DEFAULTS;
    // The saved settings file cannot be read (followed by why); it is kept and the defaults are shown.
    static constexpr int kUnreadableDefaultsText = TextId::ID_MSG_LINK_SETTINGS_UNREADABLE;

    explicit NetSettingWnd(NetSettingTargets targets);

    QString GetWindowClassName() const override { return QStringLiteral("UINetSettingWnd"); }
    void Notify(ui::Notification& msg) override;

    // The dialog's controls as a form, and the form written into the controls (no notifications).
    LinkSettingsForm ReadForm();
    void ShowForm(const LinkSettingsForm& form);

protected:
    void OnSkinBuilt() override;

private:
    void FillPortList(int selectPort);
    void SelectPage(int page);
    int ShownPage();
    void ShowSource(int page);
    void OnPageOption(const QString& name);
    void OnConfirm();
    int ComboIndex(const char* name);
    QString TextOf(const char* name);

    NetSettingTargets targets;
    int32_t closedResult = 0;
};
