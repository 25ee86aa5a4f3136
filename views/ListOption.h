#pragma once

#include "ui/ListContainerElement.h"
#include "views/ValueCell.h"

class DeviceData;
class LanguageTable;
struct ParameterRecord;

// One function code in the parameter list: eleven children addressed by index (check box, code, name,
// value cell, read, write and detail buttons, minimum, maximum, default, note). RegisterAddr holds the
// register address, Register the last raw value the view knows.
class ListOption : public ui::ListContainerElement, public ValueRowFields {
public:
    enum Child {
        kCheckBox = 0,
        kCodeLabel = 1,
        kNameLabel = 2,
        kValueCell = 3,
        kReadButton = 4,
        kWriteButton = 5,
        kDetailButton = 6,
        kMinimumLabel = 7,
        kMaximumLabel = 8,
        kDefaultLabel = 9,
        kNoteLabel = 10,
        kChildCount = 11,
    };
    static constexpr int kRowHeight = 60;
    static constexpr quint32 kRefusedColor = 0xFFFF0000;
    // Rows whose request went unanswered when the operation ended.
    static constexpr quint32 kUnansweredColor = 0xFFFFB000;

    QString GetClass() const override { return QStringLiteral("ListOptionUI"); }

    // Creates the eleven children from the station's device data and the function code. RegisterAddr
    // must already hold the register address (a combo box is chosen when the device has select-list
    // entries for it). The value cell's accessible description is "ParameterList/<station>/<code>".
    void BuildRow(const DeviceData& device, const ParameterRecord& record, const LanguageTable& texts);

    ui::Control* Child(int index) const { return GetItemAt(index); }
    ui::Control* ValueCell() const { return GetItemAt(kValueCell); }
    bool IsTicked() const;
    void SetTicked(bool value);
    QString FunctionCode() const;

protected:
    void LayoutChildren() override;
};

// The name that makes a value cell findable: "<list>/<station>/<function code>".
QString ValueCellName(const QString& listName, int32_t station, const QString& functionCode);

// Creates a row's value cell: a combo box with the device's select-list texts for the register, or an
// edit box when it has none; 180 x 24 with a one-pixel blue border.
ui::Control* CreateValueCell(const DeviceData& device, uint32_t registerAddress);
