#pragma once

#include "ui/Label.h"

namespace ui {

// A bar filled from the left (or bottom) in proportion to value between minimum and maximum.
class Progress : public Label {
public:
    QString GetClass() const override { return QStringLiteral("ProgressUI"); }

    int GetValue() const { return value; }
    void SetValue(int newValue);
    int GetMinValue() const { return minimum; }
    void SetMinValue(int newMinimum);
    int GetMaxValue() const { return maximum; }
    void SetMaxValue(int newMaximum);
    bool IsHorizontal() const { return horizontal; }

    void SetAttribute(const QString& attribute, const QString& value) override;

protected:
    void PaintStatusImage(QPainter& painter) override;

private:
    int value = 0;
    int minimum = 0;
    int maximum = 100;
    bool horizontal = true;
    QString foreImage;
    QColor foreColor = QColor(0x3C, 0x9A, 0xE6);
};

}  // namespace ui
