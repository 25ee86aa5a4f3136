#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "dialogs/DialogWnd.h"
#include "files/CommunicationConfigFile.h"

class RZM_485NetCard;
class RZM_CanlinkCard;
class UsbLink;

// What the link settings dialog works on; none of it is owned.
struct NetSettingTargets {
    RZM_485NetCard& serialCard;
    RZM_CanlinkCard& canCard;
    UsbLink& usbLink;
    CommunicationSettings& settings;
    std::atomic<int>& linkType;
    // Where the confirmed settings are saved, and the file that presets the dialog when that one is
    // missing (the copy in the skin folder).
    std::filesystem::path configurationFile;
    std::filesystem::path presetFile;
    // Shows message box N and returns its answer (2 is OK).
    std::function<int(int)> askUser;
};

// The modal dialog in which the user picks the link type (a page each for serial, CAN and USB) and
// the link's settings. Combo choices go to the device of the current link type at once; confirming
// switches the link type (after asking), saves the settings file and applies timeouts and resend
// counts to the device of the chosen type. Ends with result 1 however it is closed.
class NetSettingWnd : public DialogWnd {
public:
    static constexpr int kSwitchLinkTypeText = 4;

    explicit NetSettingWnd(NetSettingTargets targets);

    QString GetWindowClassName() const override { return QStringLiteral("UINetSettingWnd"); }
    void Notify(ui::Notification& msg) override;

    // The dialog's controls as a form, and the form written into the controls (no notifications).
    LinkSettingsForm ReadForm();
    void ShowForm(const LinkSettingsForm& form);

protected:
    void OnSkinBuilt() override;

private:
    void FillPortList(bool selectCardPort);
    void SelectPage(int page);
    void OnPageOption(const QString& name);
    void OnComboChoice(const QString& name, int index);
    void OnConfirm();
    void ApplyToLinkDevice(int linkType);
    int ComboIndex(const char* name);
    QString TextOf(const char* name);

    NetSettingTargets targets;
    int32_t closedResult = 0;
};
