#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "ui/ImageDescriptor.h"
#include "ui/PaintManager.h"

class QPainter;

namespace ui {

class PaintManager;

// Base of every control: a real Qt widget with the toolkit's properties (name, class name, text,
// user data, tag, fixed size, padding, border, colours, images) and the register fields that the
// parameter and monitor rows carry. Layout is done by the owning container through SetPos; fixed
// sizes are layout wishes, not Qt size constraints.
class Control : public QWidget {
public:
    Control();
    ~Control() override;

    virtual QString GetClass() const { return QStringLiteral("ControlUI"); }

    QString GetName() const { return name; }
    void SetName(const QString& value);
    virtual QString GetText() const { return text; }
    virtual void SetText(const QString& value);
    QString GetUserData() const { return userData; }
    void SetUserData(const QString& value);
    quintptr GetTag() const { return tag; }
    void SetTag(quintptr value);
    QString GetToolTip() const { return toolTip(); }
    void SetToolTip(const QString& value);
    // What a screen reader calls the control when its caption alone does not tell it apart (a row's
    // "Read" button is "Read F00.05"); empty: the caption.
    QString GetSpokenName() const { return spokenName; }
    void SetSpokenName(const QString& value);

    // The container that holds this control; none for a window's root.
    Control* GetParent() const { return parentControl; }

    bool IsEnabled() const { return enabled; }
    virtual void SetEnabled(bool value);
    bool IsVisible() const { return visibleFlag; }
    virtual void SetVisible(bool value);

    int GetFixedWidth() const { return fixedWidth; }
    void SetFixedWidth(int value);
    int GetFixedHeight() const { return fixedHeight; }
    void SetFixedHeight(int value);
    int GetMinWidth() const { return minWidth; }
    int GetMinHeight() const { return minHeight; }
    QMargins GetPadding() const { return padding; }
    void SetPadding(const QMargins& value);
    bool IsFloat() const { return floating; }
    QRect GetFloatPos() const { return floatPos; }
    void SetFloat(bool value, const QRect& pos = {});

    QMargins GetBorderSize() const { return borderSize; }
    void SetBorderSize(int value) { SetBorderSize(QMargins(value, value, value, value)); }
    void SetBorderSize(const QMargins& value);
    QColor GetBorderColor() const { return borderColor; }
    void SetBorderColor(const QColor& value);
    void SetBorderColor(quint32 argb);
    int GetBorderRound() const { return borderRound; }
    void SetBorderRound(int value);

    QColor GetBkColor() const { return bkColor; }
    void SetBkColor(const QColor& value);
    void SetBkColor(quint32 argb);
    QString GetBkImage() const { return bkImageText; }
    void SetBkImage(const QString& descriptor);
    QColor GetTextColor() const { return textColor; }
    void SetTextColor(const QColor& value);
    QColor GetDisabledTextColor() const { return disabledTextColor; }
    Qt::Alignment GetTextAlignment() const { return textAlignment; }
    void SetTextAlignment(Qt::Alignment value);
    QMargins GetTextPadding() const { return textPadding; }
    void SetTextPadding(const QMargins& value);

    // Index of a font of the paint manager; -1 uses the default font.
    int GetFontIndex() const { return fontIndex; }
    void SetFontIndex(int index);

    int32_t GetRegister() const { return registerValue; }
    void SetRegister(int32_t value);
    uint32_t GetRegisterAddr() const { return registerAddr; }
    void SetRegisterAddr(uint32_t value);
    // Set only by the skin attribute "defaultvalue".
    int32_t GetDefaultValue() const { return defaultValue; }

    // Position in the parent's coordinates.
    QRect GetPos() const { return geometry(); }
    virtual void SetPos(const QRect& rect);
    // The size the layout should give this control: fixed width/height, 0 where it stretches.
    virtual QSize EstimateSize(const QSize& available) const;

    // Skin attributes one at a time, or a whole attribute-list text (name="value" ...).
    virtual void SetAttribute(const QString& attribute, const QString& value);
    void ApplyAttributeList(const QString& text);

    PaintManager* GetManager() const { return manager.data(); }
    virtual void SetManager(PaintManager* paintManager, Control* parent);
    virtual Control* FindControl(const QString& controlName);

    // Re-applies fonts and repaints this control and everything below it.
    virtual void NeedUpdate();
    // Asks the parent to lay its children out again (size or visibility changed).
    void NeedParentUpdate();

    // Tick of a timer started with PaintManager::SetTimer for this control.
    virtual void DoTimer(int timerId) {}

    // Whether the caption is cut: too long or too tall for the control and not shortened with a
    // tooltip that shows it whole.
    bool IsCaptionClipped() const;

    // Sends a notification from this control to the manager's receivers.
    void Notify(const QString& type, qintptr wParam = 0, qintptr lParam = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void PaintBkColor(QPainter& painter);
    virtual void PaintBkImage(QPainter& painter);
    virtual void PaintStatusImage(QPainter& painter) {}
    virtual void PaintText(QPainter& painter) {}
    virtual void PaintBorder(QPainter& painter);
    virtual void PaintFocusFrame(QPainter& painter);
    // Draws an image descriptor into the control (or the given rectangle); false when the file is missing.
    bool DrawImage(QPainter& painter, const QString& descriptor);
    void DrawTextIn(QPainter& painter, const QString& value, const QColor& color);
    virtual void ApplyFont();
    // Keeps an embedded Qt widget's enabled state, font and colours in step with the control.
    virtual void OnStateChanged() {}

    void SetParentControl(Control* parent) { parentControl = parent; }
    // Whether the control draws its text as a caption (labels, buttons); the caption checks apply.
    void SetDrawsCaption(bool value) { drawsCaption = value; }
    // A caption shortened to fit gets the whole caption as tooltip, unless the skin gave one.
    void UpdateCaptionToolTip();
    // Captions draw "&x" as an underlined x (buttons, whose mnemonic presses them).
    void SetShowMnemonic(bool value) { showMnemonic = value; }
    friend class Container;

private:
    QString name;
    QString text;
    QString userData;
    QString spokenName;
    quintptr tag = 0;
    Control* parentControl = nullptr;
    QPointer<PaintManager> manager;
    bool enabled = true;
    bool visibleFlag = true;
    int fixedWidth = 0;
    int fixedHeight = 0;
    int minWidth = 0;
    int minHeight = 0;
    QMargins padding;
    bool floating = false;
    QRect floatPos;
    QMargins borderSize;
    QColor borderColor = Qt::black;
    int borderRound = 0;
    QColor bkColor;
    QString bkImageText;
    QColor textColor = Qt::black;
    QColor disabledTextColor = QColor(0xA7, 0xA6, 0xAA);
    Qt::Alignment textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins textPadding;
    bool endEllipsis = false;
    bool showMnemonic = false;
    bool toolTipIsCaption = false;
    bool drawsCaption = false;
    int fontIndex = -1;
    int32_t registerValue = 0;
    uint32_t registerAddr = 0;
    int32_t defaultValue = 0;
};

}  // namespace ui
