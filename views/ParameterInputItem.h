#pragma once

#include "ui/ListContainerElement.h"
#include "views/ValueCell.h"

class DeviceData;
struct ParameterRecord;

// One function code in the parameter import dialog's list: code, name and value cell. RegisterAddr
// and Register (the imported raw value) are set by the caller before BuildRow, and so are the format
// fields, which BuildRow leaves alone.
class ParameterInputItem : public ui::ListContainerElement, public ValueRowFields {
public:
    enum Child { kCodeLabel = 0, kNameLabel = 1, kValueCell = 2 };

    QString GetClass() const override { return QStringLiteral("ParameterInputItemUI"); }

    // Creates the three children; a combo box cell selects entry Register, or shows a Register that is
    // none of its entries as that number followed by outsideMark (ShowListValue). The value cell's
    // accessible description is "ParameterImport/<code>".
    void BuildRow(const DeviceData& device, const ParameterRecord& record,
                  const QString& outsideMark = QString::fromLatin1(kNotInListFallback));

    ui::Control* ValueCell() const { return GetItemAt(kValueCell); }

protected:
    void LayoutChildren() override;
};
