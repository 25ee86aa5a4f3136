/*
 * Turns attribute texts into Qt values, with one shared helper reading the comma-separated
 * numbers. Where a parser takes an ok pointer, failure is reported there and an empty default
 * value is returned; the boolean and integer parsers have no such flag and fall back to false or
 * to the caller's number.
 */
#include "ui/AttributeValues.h"

#include <QStringList>

namespace ui::AttributeValues {

namespace {

// Parts beyond the expected count are ignored, so "1,2,3,4,5" still reads as four numbers. On
// failure out may be partly filled, which is why the callers return before using it.
bool ParseInts(const QString& text, int expected, int* out) {
    const QStringList parts = text.split(',');
    if (parts.size() < expected) return false;
    for (int i = 0; i < expected; ++i) {
        bool ok = false;
        out[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return false;
    }
    return true;
}

void SetOk(bool* ok, bool value) {
    if (ok) *ok = value;
}

}  // namespace

QColor ColorFromArgb(quint32 argb) {
    return QColor::fromRgba(argb);
}

QColor ParseColor(const QString& text, bool* ok) {
    QString digits = text.trimmed();
    int base = 16;
    if (digits.startsWith('#')) {
        digits = digits.mid(1);
    } else if (digits.startsWith("0x", Qt::CaseInsensitive)) {
        digits = digits.mid(2);
    } else {
        // Unprefixed text is a decimal number holding all four channels, alpha included:
        // 4278190335 is 0xFF0000FF, an opaque blue.
        base = 10;
    }
    bool parsed = false;
    quint32 value = digits.toUInt(&parsed, base);
    if (!parsed || digits.isEmpty()) {
        SetOk(ok, false);
        return {};
    }
    // Six hex digits carry no alpha: such a colour is opaque.
    if (base == 16 && digits.size() <= 6) value |= 0xFF000000u;
    SetOk(ok, true);
    return ColorFromArgb(value);
}

QRect ParseRect(const QString& text, bool* ok) {
    int v[4] = {};
    const bool parsed = ParseInts(text, 4, v);
    SetOk(ok, parsed);
    if (!parsed) return {};
    // This QRect constructor takes the bottom-right corner as part of the rectangle, hence the
    // minus one: "0,0,16,16" gives corners (0,0) and (15,15), a size of 16 by 16.
    return QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
}

QMargins ParseMargins(const QString& text, bool* ok) {
    int v[4] = {};
    const bool parsed = ParseInts(text, 4, v);
    SetOk(ok, parsed);
    if (!parsed) return {};
    return QMargins(v[0], v[1], v[2], v[3]);
}

QSize ParseSize(const QString& text, bool* ok) {
    int v[2] = {};
    const bool parsed = ParseInts(text, 2, v);
    SetOk(ok, parsed);
    if (!parsed) return {};
    return QSize(v[0], v[1]);
}

bool ParseBool(const QString& text) {
    return text.trimmed().compare("true", Qt::CaseInsensitive) == 0 || text.trimmed() == "1";
}

int ParseInt(const QString& text, int fallback) {
    bool parsed = false;
    const QString t = text.trimmed();
    // Hex goes through the unsigned parser so that values with the top bit set are accepted:
    // "0xFFFFFFFF" becomes -1 instead of the fallback.
    int value = t.startsWith("0x", Qt::CaseInsensitive) ? static_cast<int>(t.mid(2).toUInt(&parsed, 16))
                                                        : t.toInt(&parsed);
    return parsed ? value : fallback;
}

}  // namespace ui::AttributeValues
