#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace ui {

// A text of name="value" pairs separated by blanks, as skins and code hand to a control in one piece
// ("padding=\"0,1,0,0\" width=\"16\" normalimage=\"file='a.png' source='0,0,16,16' \"").
// Values may be quoted with either quote character, so a double-quoted value can carry
// single-quoted image descriptors. Pairs keep their written order.
class AttributeList {
public:
    using Entry = std::pair<QString, QString>;

    static AttributeList Parse(const QString& text);

    const std::vector<Entry>& Entries() const { return entries; }
    bool Has(const QString& name) const;
    QString Value(const QString& name, const QString& fallback = {}) const;
    bool IsValid() const { return valid; }

private:
    std::vector<Entry> entries;
    bool valid = true;
};

}  // namespace ui
