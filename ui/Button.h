#pragma once

#include "ui/Label.h"

namespace ui {

// A clickable label with images for the normal, hot (mouse over), pushed, focused and disabled
// states. A click raises "click".
class Button : public Label {
public:
    Button();

    QString GetClass() const override { return QStringLiteral("ButtonUI"); }

    void SetNormalImage(const QString& descriptor);
    void SetHotImage(const QString& descriptor);
    void SetPushedImage(const QString& descriptor);
    void SetDisabledImage(const QString& descriptor);
    QString GetNormalImage() const { return normalImage; }
    QString GetHotImage() const { return hotImage; }
    QString GetPushedImage() const { return pushedImage; }

    // What a click does; options and check boxes add their selection change.
    virtual void Activate();

    void SetAttribute(const QString& attribute, const QString& value) override;

protected:
    bool IsHot() const { return hot; }
    bool IsPushed() const { return pushed; }
    void PaintStatusImage(QPainter& painter) override;
    void PaintText(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString normalImage;
    QString hotImage;
    QString pushedImage;
    QString focusedImage;
    QString disabledImage;
    QColor hotTextColor;
    QColor pushedTextColor;
    QColor hotBkColor;
    bool hot = false;
    bool pushed = false;
};

}  // namespace ui
