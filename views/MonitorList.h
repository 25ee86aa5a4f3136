#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "ui/List.h"
#include "ui/ListContainerElement.h"

// A list of the monitor group: state-word bits, live values or setting rows. No behaviour of its own.
class MonitorList : public ui::List {
public:
    QString GetClass() const override { return QStringLiteral("MonitorListUI"); }
};

// One row of a monitor group. Its children sit in the columns of the list's header:
//   state-word row: 0 the bit's text, 1 the indicator check box (disabled);
//   value row:      0 the value's name, 1 the value label, 2 the polling check box;
//   setting row:    0 the setting's name, 1 a note label, 2 the edit box, 3 the write button.
class MonitorListElement : public ui::ListContainerElement {
public:
    enum class Kind { kStateWord, kValue, kSetting };
    static constexpr int kIndicatorChild = 1;
    static constexpr int kValueLabelChild = 1;
    static constexpr int kPollChild = 2;
    static constexpr int kEditChild = 2;
    static constexpr int kWriteChild = 3;

    QString GetClass() const override { return QStringLiteral("MonitorListElementUI"); }

    Kind GetKind() const { return kind; }
    void SetKind(Kind value) { kind = value; }
    uint32_t GetRegisterAddress() const { return registerAddress; }
    void SetRegisterAddress(uint32_t value) { registerAddress = value; }
    int32_t GetBitMask() const { return bitMask; }
    void SetBitMask(int32_t value) { bitMask = value; }
    int32_t GetTestKind() const { return testKind; }
    void SetTestKind(int32_t value) { testKind = value; }
    const std::string& GetFormatCode() const { return formatCode; }
    void SetFormatCode(std::string value) { formatCode = std::move(value); }
    int32_t GetUpperLimit() const { return upperLimit; }
    void SetUpperLimit(int32_t value) { upperLimit = value; }
    int32_t GetLowerLimit() const { return lowerLimit; }
    void SetLowerLimit(int32_t value) { lowerLimit = value; }
    // A value row's unit, shown after the value when its format code formats it.
    const std::string& GetUnit() const { return unit; }
    void SetUnit(std::string value) { unit = std::move(value); }

    // A state-word row's indicator as the monitor layer decided it from the row's test kind and mask.
    void SetIndicator(bool ticked);
    // A value row shows the value while its polling box is ticked; otherwise it keeps its last text.
    // The row's format code and unit shape it ("25000" with "0.01" and "Hz" reads "250.00 Hz"); without
    // a format code the database can give, it is plain decimal.
    void ShowValue(uint16_t value);
    QString FormattedValue(uint16_t value) const;
    bool IsPolled() const;
    bool IsIndicatorOn() const;
    QString ValueText() const;

protected:
    void LayoutChildren() override;

private:
    Kind kind = Kind::kValue;
    uint32_t registerAddress = 0;
    int32_t bitMask = 0;
    int32_t testKind = 0;
    std::string formatCode;
    int32_t upperLimit = 0;
    int32_t lowerLimit = 0;
    std::string unit;
};
