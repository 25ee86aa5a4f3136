#pragma once

#include <QLatin1String>

// The control names of the main window's title bar, command bar, page options and system menu, as the
// skin "MainWindow.xml" and "SysMenu.xml" give them.
namespace main_window {

// Title bar.
inline constexpr QLatin1String kClose{"closebtn"};
inline constexpr QLatin1String kMaximise{"maxbtn"};
inline constexpr QLatin1String kRestore{"restorebtn"};
inline constexpr QLatin1String kMinimise{"minbtn"};
inline constexpr QLatin1String kSystemMenu{"sysmenubtn"};
inline constexpr QLatin1String kQuit{"quitbtn"};
inline constexpr QLatin1String kFontSwitch{"fontswitch"};
// The label that shows the open project's title.
inline constexpr QLatin1String kTitle{"titletext"};

// Command bar.
inline constexpr QLatin1String kNewProject{"NewProject"};
inline constexpr QLatin1String kSaveProject{"SaveProject"};
inline constexpr QLatin1String kLoadProject{"LoadProject"};
inline constexpr QLatin1String kExit{"ExitApp"};
inline constexpr QLatin1String kLinkSettings{"485NetCard"};
inline constexpr QLatin1String kConnect{"ConnectDevice"};
inline constexpr QLatin1String kDisconnect{"DisConnectDevice"};
// The parameter page's own controls (its file buttons, its commands) are named in views/ParameterArea.h.

// The page options and the tab layout they switch, in page order.
inline constexpr QLatin1String kPages{"switch"};
inline constexpr QLatin1String kBusPage{"hallswitch"};
inline constexpr QLatin1String kMonitorPage{"MonitorArea"};
inline constexpr QLatin1String kWavePage{"ShowWaveArea"};
inline constexpr QLatin1String kTrafficPage{"TrafficArea"};
inline constexpr QLatin1String kMatrixPage{"MatrixArea"};
inline constexpr int kBusPageIndex = 0;
inline constexpr int kParameterPageIndex = 1;
inline constexpr int kMonitorPageIndex = 2;
inline constexpr int kWavePageIndex = 3;
inline constexpr int kTrafficPageIndex = 4;
inline constexpr int kMatrixPageIndex = 5;

// System menu items.
inline constexpr QLatin1String kSelectChinese{"SelectChinese"};
inline constexpr QLatin1String kSelectEnglish{"SelectEnglish"};

// The window names the main window gives the dialogs it opens.
inline constexpr QLatin1String kDeviceManagerWindow{"DeviceManagerWnd"};
inline constexpr QLatin1String kNewProjectWindow{"NewProject"};
inline constexpr QLatin1String kMessageBoxWindow{"MessageBox"};
inline constexpr QLatin1String kScanBusWindow{"ScanBusWnd"};

}  // namespace main_window
