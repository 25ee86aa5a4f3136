#pragma once

#include <functional>

#include "ui/Label.h"

class QShortcut;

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
    // A caption with "&x" underlines x and makes Alt+x press the button.
    void SetText(const QString& value) override;
    // A button with a caption is at least as wide as the caption with a margin each side.
    int CaptionWidth() const override;
    QSize EstimateSize(const QSize& available) const override;
    // Replaces what a click does (a control's own inner button); no "click" is raised then.
    void SetActivationHook(std::function<void()> hook) { activationHook = std::move(hook); }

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
    // Space and Enter press the focused button.
    void keyPressEvent(QKeyEvent* event) override;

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
    QShortcut* mnemonic = nullptr;
    std::function<void()> activationHook;
};

}  // namespace ui
