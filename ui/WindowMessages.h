#pragma once

#include <QtGlobal>

namespace ui {

// Window message numbers and codes as the application's handlers know them.
namespace Msg {
constexpr quint32 kCreate = 0x0001;
constexpr quint32 kDestroy = 0x0002;
constexpr quint32 kSize = 0x0005;
constexpr quint32 kClose = 0x0010;
constexpr quint32 kGetMinMaxInfo = 0x0024;
constexpr quint32 kNcCalcSize = 0x0083;
constexpr quint32 kNcHitTest = 0x0084;
constexpr quint32 kNcPaint = 0x0085;
constexpr quint32 kNcActivate = 0x0086;
constexpr quint32 kNcRButtonDown = 0x00A4;
constexpr quint32 kSysCommand = 0x0112;
constexpr quint32 kUser = 0x0400;
}  // namespace Msg

namespace SysCommand {
constexpr quint32 kMinimize = 0xF020;
constexpr quint32 kMaximize = 0xF030;
constexpr quint32 kClose = 0xF060;
constexpr quint32 kRestore = 0xF120;
}  // namespace SysCommand

namespace HitTest {
constexpr qintptr kClient = 1;
constexpr qintptr kCaption = 2;
constexpr qintptr kLeft = 10;
constexpr qintptr kRight = 11;
constexpr qintptr kTop = 12;
constexpr qintptr kTopLeft = 13;
constexpr qintptr kTopRight = 14;
constexpr qintptr kBottom = 15;
constexpr qintptr kBottomLeft = 16;
constexpr qintptr kBottomRight = 17;
}  // namespace HitTest

namespace WindowStyle {
constexpr quint32 kPopup = 0x80000000u;
constexpr quint32 kVisible = 0x10000000u;
constexpr quint32 kClipSiblings = 0x04000000u;
constexpr quint32 kClipChildren = 0x02000000u;
constexpr quint32 kCaption = 0x00C00000u;
constexpr quint32 kSysMenu = 0x00080000u;
constexpr quint32 kOverlappedWindow = 0x00CF0000u;
constexpr quint32 kDialog = 0x96C80000u;  // popup, visible, clip siblings and children, caption, system menu
}  // namespace WindowStyle

// Points travel in lParam as x in the low and y in the high 16 bits (signed).
inline qintptr PackPoint(int x, int y) {
    return static_cast<qintptr>((static_cast<quint32>(static_cast<quint16>(y)) << 16) |
                                static_cast<quint16>(x));
}
inline int PointX(qintptr lParam) {
    return static_cast<qint16>(lParam & 0xFFFF);
}
inline int PointY(qintptr lParam) {
    return static_cast<qint16>((lParam >> 16) & 0xFFFF);
}

}  // namespace ui
