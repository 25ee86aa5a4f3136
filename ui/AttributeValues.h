#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

namespace ui {

// Conversions of the value texts that skins write: colours "#AARRGGBB", "#RRGGBB" or "0xAARRGGBB",
// rectangles and margins "l,t,r,b", sizes "w,h", booleans "true"/"false".
namespace AttributeValues {

QColor ParseColor(const QString& text, bool* ok = nullptr);
QColor ColorFromArgb(quint32 argb);
QRect ParseRect(const QString& text, bool* ok = nullptr);  // left, top, right, bottom (exclusive)
QMargins ParseMargins(const QString& text, bool* ok = nullptr);
QSize ParseSize(const QString& text, bool* ok = nullptr);
bool ParseBool(const QString& text);
int ParseInt(const QString& text, int fallback = 0);

}  // namespace AttributeValues
}  // namespace ui
