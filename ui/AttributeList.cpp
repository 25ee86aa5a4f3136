/*
 * Splits one text of quoted name/value pairs into an ordered list in a single forward scan;
 * lookups then walk that list. A malformed pair ends the scan and marks the list invalid, yet the
 * pairs read before it stay available, so a caller that needs the whole text must ask IsValid().
 */
#include "ui/AttributeList.h"

namespace ui {

AttributeList AttributeList::Parse(const QString& text) {
    AttributeList list;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace()) ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n) break;
        const qsizetype nameStart = i;
        while (i < n && text[i] != '=' && !text[i].isSpace()) ++i;
        const QString name = text.mid(nameStart, i - nameStart);
        skipBlanks();
        // Blanks around the equals sign are accepted, as in width = "16", but a missing name is
        // not.
        if (i >= n || text[i] != '=' || name.isEmpty()) {
            list.valid = false;
            break;
        }
        ++i;
        skipBlanks();
        if (i >= n || (text[i] != '"' && text[i] != '\'')) {
            list.valid = false;
            break;
        }
        const QChar quote = text[i++];
        const qsizetype valueStart = i;
        while (i < n && text[i] != quote) ++i;
        if (i >= n) {
            list.valid = false;
            break;
        }
        list.entries.emplace_back(name, text.mid(valueStart, i - valueStart));
        ++i;
    }
    return list;
}

bool AttributeList::Has(const QString& name) const {
    for (const auto& [key, value] : entries) {
        if (key == name) return true;
    }
    return false;
}

// The first match wins: if a name is repeated, its later values are reachable only through
// Entries().
QString AttributeList::Value(const QString& name, const QString& fallback) const {
    for (const auto& [key, value] : entries) {
        if (key == name) return value;
    }
    return fallback;
}

}  // namespace ui
