/*
 * Holds the texts by which dialog code finds controls in a skin and recognises the sender of a
 * notification. Each dialog has its own namespace, since identifiers such as kCancel recur with
 * different texts. The link settings and device manager code skips a control it cannot find, so a
 * text that differs from the skin shows up as a box left empty or a button without effect, not as
 * an error. The scan dialog also builds names from a station address.
 */
#pragma once

#include <QLatin1String>
#include <QString>

// The control names of the dialogs, as their skins give them.

// The link settings dialog ("Net485Setting.xml").
namespace link_settings_dialog {
// NetSettingWnd fills these boxes through the constants but reads them back in ReadForm by the
// same texts written out, so a renamed box has to change in both places.
inline constexpr QLatin1String kSerialTimeout{"Edit_CommTimeout"};
inline constexpr QLatin1String kSerialFrameTimeout{"Edit_CommWaitTime"};
inline constexpr QLatin1String kSerialResendCount{"Edit_ReSendCount"};
// For drives that refuse reads of several registers at once.
inline constexpr QLatin1String kSerialOneRequestPerCode{"Check_OneRequestPerCode"};
inline constexpr QLatin1String kCanTimeout{"Edit_CanlinkCommTimeout"};
inline constexpr QLatin1String kCanResendCount{"Edit_CanlinkReSendCount"};
// The USB boxes are filled from the records and read back into them directly, without passing
// through LinkSettingsForm.
inline constexpr QLatin1String kUsbTimeout{"Edit_USBCommTimeout"};
inline constexpr QLatin1String kUsbResendCount{"Edit_USBReSendCount"};
inline constexpr QLatin1String kSerialPort{"Combo_SelectedCom"};
// The tab layout whose selected index plus one becomes the confirmed link type.
inline constexpr QLatin1String kLinkPages{"switchcommunicationcard"};
// Tells whether the shown page's settings come from the project or from the defaults.
inline constexpr QLatin1String kSource{"LinkSettingsSource"};
inline constexpr QLatin1String kConfirm{"Config_YES"};
inline constexpr QLatin1String kCancel{"Config_Cancel"};
}  // namespace link_settings_dialog

// The device manager of a station icon ("DeviceManager.xml").
namespace device_manager_dialog {
inline constexpr QLatin1String kAddress{"CurrentMac"};
inline constexpr QLatin1String kTimeout{"CurrentTimeout"};
inline constexpr QLatin1String kTimeoutCount{"CurrentTimeoutCount"};
inline constexpr QLatin1String kJoin{"JoinNet"};
inline constexpr QLatin1String kDetach{"DetachNet"};
inline constexpr QLatin1String kCancel{"CancelOperate"};
// Compared with the icon's class, not with a control name.
inline constexpr QLatin1String kInverterIcon{"RZM_INVENTER"};
}  // namespace device_manager_dialog

// The new-project wizard ("NewProject.xml" and the pages it puts in).
namespace new_project_dialog {
inline constexpr QLatin1String kDeviceTreeClass{"FriendList"};
inline constexpr QLatin1String kClose{"closebtn"};
// The spelling is part of the name the skin carries, so it cannot be changed here alone.
inline constexpr QLatin1String kInverterProject{"InventerProject"};
inline constexpr QLatin1String kServoProject{"ServoProject"};
inline constexpr QLatin1String kSingleAddress{"SingleSelect"};
inline constexpr QLatin1String kAddressRange{"MultSelect"};
inline constexpr QLatin1String kCompany{"CompanyName"};
inline constexpr QLatin1String kDeviceType{"DeviceType"};
inline constexpr QLatin1String kSoftwareVersion{"SoftwareVersion"};
inline constexpr QLatin1String kLinkType{"Combo_CommType"};
inline constexpr QLatin1String kConfirm{"NewProjectOK"};
inline constexpr QLatin1String kCancel{"CancelNewProject"};
inline constexpr QLatin1String kKindPage{"ProjectType"};
inline constexpr QLatin1String kBasicPage{"BasicConfig"};
inline constexpr QLatin1String kDetailPage{"MoreDetailConfig"};
inline constexpr QLatin1String kProjectName{"ProjectName"};
inline constexpr QLatin1String kDevicePicture{"DevicePicture"};
inline constexpr QLatin1String kPicturePath{"PicturePath"};
inline constexpr QLatin1String kDatabasePath{"DataBasePath"};
inline constexpr QLatin1String kStartAddress{"StartAddress"};
inline constexpr QLatin1String kEndAddress{"EndAddress"};
}  // namespace new_project_dialog

// The bus scan ("ScanBus.xml"); each station found is a row "Scan/<address>" with its tick
// "ScanTick/<address>" and response time "ScanTime/<address>".
namespace scan_bus_dialog {
inline constexpr QLatin1String kFrom{"ScanFrom"};
inline constexpr QLatin1String kTo{"ScanTo"};
inline constexpr QLatin1String kStart{"ScanStart"};
inline constexpr QLatin1String kCancel{"ScanCancel"};
inline constexpr QLatin1String kProgress{"ScanProgress"};
inline constexpr QLatin1String kStatus{"ScanStatus"};
inline constexpr QLatin1String kFound{"ScanFound"};
inline constexpr QLatin1String kModel{"ScanModel"};
inline constexpr QLatin1String kAdd{"ScanAdd"};
// The address is plain decimal without padding: 7 gives "Scan/7" and 12 gives "Scan/12". The three
// names of one station differ only before the slash.
inline QString RowName(int address) { return QStringLiteral("Scan/%1").arg(address); }
inline QString TickName(int address) { return QStringLiteral("ScanTick/%1").arg(address); }
inline QString TimeName(int address) { return QStringLiteral("ScanTime/%1").arg(address); }
}  // namespace scan_bus_dialog
