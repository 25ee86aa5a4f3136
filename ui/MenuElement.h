#pragma once

#include "ui/Button.h"

namespace ui {

// One item of a menu window: a text with an optional check mark in front.
class MenuElement : public Button {
public:
    MenuElement();

    QString GetClass() const override { return QStringLiteral("MenuElementUI"); }

    bool IsChecked() const { return checked; }
    void SetChecked(bool value);

    void SetAttribute(const QString& attribute, const QString& value) override;

protected:
    void PaintStatusImage(QPainter& painter) override;

private:
    bool checked = false;
};

}  // namespace ui
