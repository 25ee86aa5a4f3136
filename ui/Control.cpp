/*
 * Gives a toolkit control its basic behaviour: it stores properties, reads them from skin text and
 * paints the result. Most setters store the value and then trigger what depends on it, such as a
 * repaint, a layout request to the parent container or a font lookup. Fonts and images come from
 * the manager, which SetManager attaches after construction. Painting builds up layers from the
 * background to the focus frame. One caption measurement serves the drawing, the automatic tooltip
 * and the clipping check, so a change to its rules affects all three.
 */
#include "ui/Control.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/AttributeList.h"
#include "ui/AttributeValues.h"
#include "ui/Container.h"
#include "ui/ControlAccessible.h"
#include "ui/ImagePainter.h"
#include "ui/PaintManager.h"
#include "ui/ThreadCheck.h"

namespace ui {

using namespace AttributeValues;

Control::Control() {
    // Controls draw their own background; Qt must not erase it with the palette.
    setAttribute(Qt::WA_NoSystemBackground, false);
}

// The manager is held in a QPointer, so one that was destroyed earlier reads as null and is
// skipped here.
Control::~Control() {
    if (PaintManager* m = manager.data()) m->OnControlDestroyed(this);
    // The container's list holds plain pointers, so it has to hear of a child that is deleted
    // directly. A stale entry would be used at the next layout.
    if (auto* container = dynamic_cast<Container*>(parentControl)) container->ForgetItem(this);
}

void Control::SetName(const QString& value) {
    UI_CHECK_WINDOW_THREAD();
    name = value;
    setObjectName(value);
    // Tests and assistive tools find controls by their toolkit name.
    setAccessibleDescription(value);
}

// The new text is stored first because the announcement and the tooltip update below read it back.
// Setting an equal text returns early, so it causes no announcement, repaint or OnItemChanged
// call.
void Control::SetText(const QString& value) {
    UI_CHECK_WINDOW_THREAD();
    if (text == value) return;
    text = value;
    setAccessibleName(spokenName.isEmpty() ? value : spokenName);
    AnnounceNameChange(this);
    UpdateCaptionToolTip();
    update();
    if (auto* container = dynamic_cast<Container*>(parentControl)) container->OnItemChanged(this);
}

// An empty value takes the spoken name away again and the caption becomes the accessible name.
// SetText follows the same precedence, so a later caption change does not displace a spoken name.
void Control::SetSpokenName(const QString& value) {
    UI_CHECK_WINDOW_THREAD();
    spokenName = value;
    // Also the widget's own name, which any accessible of the widget reads.
    setAccessibleName(value.isEmpty() ? text : value);
    AnnounceNameChange(this);
}

void Control::SetUserData(const QString& value) {
    UI_CHECK_WINDOW_THREAD();
    userData = value;
}

void Control::SetTag(quintptr value) {
    UI_CHECK_WINDOW_THREAD();
    tag = value;
}

// Clearing the flag marks the tooltip as given from outside, so UpdateCaptionToolTip leaves it
// alone while it is not empty. After an empty value, a shortened caption may fill the tooltip
// again at the next update.
void Control::SetToolTip(const QString& value) {
    UI_CHECK_WINDOW_THREAD();
    toolTipIsCaption = false;
    setToolTip(value);
    if (auto* container = dynamic_cast<Container*>(parentControl)) container->OnItemChanged(this);
}

// The control keeps its own flag beside Qt's, because Qt also reports a widget as disabled when an
// ancestor is. The flag therefore tells what was asked of this control itself.
void Control::SetEnabled(bool value) {
    UI_CHECK_WINDOW_THREAD();
    enabled = value;
    setEnabled(value);
    QAccessible::State changed;
    // The bits name which states changed, not their new values, so disabled is set here even when
    // the control is being enabled.
    changed.disabled = true;
    AnnounceStateChange(this, changed);
    OnStateChanged();
    update();
}

// The flag records the wish, whereas Qt's own visibility also depends on the ancestors. It is
// stored even when there is no parent widget and Qt is not told.
void Control::SetVisible(bool value) {
    UI_CHECK_WINDOW_THREAD();
    if (visibleFlag == value) return;
    visibleFlag = value;
    // A control without a parent widget would become a top-level window if shown.
    if (parentWidget() != nullptr) setVisible(value);
    NeedParentUpdate();
}

// A negative width is ignored and the earlier one stays; 0 is accepted and means that the layout
// may stretch the control. SetFixedHeight keeps the same rule.
void Control::SetFixedWidth(int value) {
    UI_CHECK_WINDOW_THREAD();
    if (value < 0) return;
    fixedWidth = value;
    NeedParentUpdate();
}

void Control::SetFixedHeight(int value) {
    UI_CHECK_WINDOW_THREAD();
    if (value < 0) return;
    fixedHeight = value;
    NeedParentUpdate();
}

void Control::SetPadding(const QMargins& value) {
    UI_CHECK_WINDOW_THREAD();
    padding = value;
    NeedParentUpdate();
}

void Control::SetFloat(bool value, const QRect& pos) {
    UI_CHECK_WINDOW_THREAD();
    floating = value;
    // A rectangle of zero width and height counts as null whatever its corner, so QRect(40, 10, 0,
    // 0) also keeps the earlier position. This lets the "float" attribute, which passes no
    // rectangle, preserve what "pos" stored.
    if (!pos.isNull()) floatPos = pos;
    NeedParentUpdate();
}

void Control::SetBorderSize(const QMargins& value) {
    UI_CHECK_WINDOW_THREAD();
    borderSize = value;
    update();
}

void Control::SetBorderColor(const QColor& value) {
    UI_CHECK_WINDOW_THREAD();
    borderColor = value;
    update();
}

void Control::SetBorderColor(quint32 argb) {
    SetBorderColor(ColorFromArgb(argb));
}

void Control::SetBorderRound(int value) {
    UI_CHECK_WINDOW_THREAD();
    borderRound = value;
    update();
}

void Control::SetBkColor(const QColor& value) {
    UI_CHECK_WINDOW_THREAD();
    bkColor = value;
    update();
}

void Control::SetBkColor(quint32 argb) {
    SetBkColor(ColorFromArgb(argb));
}

void Control::SetBkImage(const QString& descriptor) {
    UI_CHECK_WINDOW_THREAD();
    bkImageText = descriptor;
    update();
}

// OnStateChanged lets a subclass pass the colour on to an embedded Qt widget, which the repaint of
// this control would not recolour.
void Control::SetTextColor(const QColor& value) {
    UI_CHECK_WINDOW_THREAD();
    textColor = value;
    OnStateChanged();
    update();
}

void Control::SetTextAlignment(Qt::Alignment value) {
    UI_CHECK_WINDOW_THREAD();
    textAlignment = value;
    OnStateChanged();
    update();
}

void Control::SetTextPadding(const QMargins& value) {
    UI_CHECK_WINDOW_THREAD();
    textPadding = value;
    update();
}

// The index is turned into a font only in ApplyFont. It can thus be set before a manager is
// attached, and SetManager then applies it.
void Control::SetFontIndex(int index) {
    UI_CHECK_WINDOW_THREAD();
    fontIndex = index;
    ApplyFont();
}

void Control::SetRegister(int32_t value) {
    UI_CHECK_WINDOW_THREAD();
    registerValue = value;
}

void Control::SetRegisterAddr(uint32_t value) {
    UI_CHECK_WINDOW_THREAD();
    registerAddr = value;
}

void Control::SetPos(const QRect& rect) {
    UI_CHECK_WINDOW_THREAD();
    setGeometry(rect);
}

QSize Control::EstimateSize(const QSize&) const {
    return QSize(fixedWidth, fixedHeight);
}

// Names are compared exactly, including case, and an unknown name is ignored without a report.
// Most branches go through the setters to get their side effects; those that write a field
// directly request no repaint or layout of their own.
void Control::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == "name") {
        SetName(value);
    } else if (attribute == "text") {
        SetText(value);
    } else if (attribute == "tooltip") {
        SetToolTip(value);
    } else if (attribute == "userdata") {
        SetUserData(value);
    } else if (attribute == "tag") {
        SetTag(static_cast<quintptr>(ParseInt(value)));
    } else if (attribute == "width") {
        SetFixedWidth(ParseInt(value));
    } else if (attribute == "height") {
        SetFixedHeight(ParseInt(value));
    } else if (attribute == "minwidth") {
        minWidth = ParseInt(value);
    } else if (attribute == "minheight") {
        minHeight = ParseInt(value);
    } else if (attribute == "padding") {
        SetPadding(ParseMargins(value));
    } else if (attribute == "float") {
        SetFloat(ParseBool(value));
    } else if (attribute == "pos") {
        // The rectangle gives both the floating position and the fixed size, but does not make the
        // control float; the "float" attribute does that. The two may come in either order, since
        // SetFloat without a rectangle leaves floatPos as it is.
        const QRect pos = ParseRect(value);
        floatPos = pos;
        SetFixedWidth(pos.width());
        SetFixedHeight(pos.height());
    } else if (attribute == "bkcolor") {
        SetBkColor(ParseColor(value));
    } else if (attribute == "bkimage") {
        SetBkImage(value);
    } else if (attribute == "bordercolor") {
        SetBorderColor(ParseColor(value));
    } else if (attribute == "bordersize") {
        // A comma means that the four sides are given separately. A single number such as "2" puts
        // 2 on all four sides.
        if (value.contains(',')) {
            SetBorderSize(ParseMargins(value));
        } else {
            SetBorderSize(ParseInt(value));
        }
    } else if (attribute == "borderround") {
        // Only the first part of the size is kept, because painting uses one radius for both axes.
        SetBorderRound(ParseSize(value).width());
    } else if (attribute == "textcolor") {
        SetTextColor(ParseColor(value));
    } else if (attribute == "disabledtextcolor") {
        disabledTextColor = ParseColor(value);
    } else if (attribute == "font") {
        SetFontIndex(ParseInt(value, -1));
    } else if (attribute == "align") {
        // The tests run in order and the last match wins; with no match the text goes left.
        // Masking keeps the vertical bits, so "center" on a default control gives AlignHCenter
        // together with the existing AlignVCenter.
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (value.contains("center")) horizontal = Qt::AlignHCenter;
        if (value.contains("right")) horizontal = Qt::AlignRight;
        SetTextAlignment((textAlignment & Qt::AlignVertical_Mask) | horizontal);
    } else if (attribute == "valign") {
        // Top and bottom do more than move the text: they also switch the caption to word
        // wrapping, unless endEllipsis is set. See the single-line rule in FitCaption.
        Qt::Alignment vertical = Qt::AlignVCenter;
        if (value.contains("top")) vertical = Qt::AlignTop;
        if (value.contains("bottom")) vertical = Qt::AlignBottom;
        SetTextAlignment((textAlignment & Qt::AlignHorizontal_Mask) | vertical);
    } else if (attribute == "textpadding") {
        SetTextPadding(ParseMargins(value));
    } else if (attribute == "endellipsis") {
        endEllipsis = ParseBool(value);
    } else if (attribute == "enabled") {
        SetEnabled(ParseBool(value));
    } else if (attribute == "visible") {
        SetVisible(ParseBool(value));
    } else if (attribute == "defaultvalue") {
        defaultValue = ParseInt(value);
    } else if (attribute == "registeraddr") {
        SetRegisterAddr(static_cast<uint32_t>(ParseInt(value)));
    } else if (attribute == "register") {
        SetRegister(ParseInt(value));
    }
}

// SetAttribute is virtual, so attributes handled by a subclass work here too. Entries are applied
// in list order and a later one overrides an earlier one for the same property: a "pos" 80 wide
// followed by a "width" of 120 ends at 120.
void Control::ApplyAttributeList(const QString& list) {
    const AttributeList parsed = AttributeList::Parse(list);
    for (const auto& [key, value] : parsed.Entries()) SetAttribute(key, value);
}

// Both pointers are set before ApplyFont, which needs the manager to look up the font. The parent
// is null for a window's root.
void Control::SetManager(PaintManager* paintManager, Control* parent) {
    manager = paintManager;
    parentControl = parent;
    ApplyFont();
}

// An empty search name matches nothing, otherwise the first unnamed control would be returned.
Control* Control::FindControl(const QString& controlName) {
    return (!controlName.isEmpty() && name == controlName) ? this : nullptr;
}

void Control::NeedUpdate() {
    ApplyFont();
    update();
}

// Does nothing for a control without a container. Otherwise the layout is only scheduled, so
// several setters in a row lead to one layout.
void Control::NeedParentUpdate() {
    if (auto* container = dynamic_cast<Container*>(parentControl)) container->ScheduleLayout();
}

void Control::Notify(const QString& type, qintptr wParam, qintptr lParam) {
    if (PaintManager* m = manager.data()) m->SendNotify(this, type, wParam, lParam);
}

// A new font changes the width of the caption, so the tooltip decision is made again after the
// font is set.
void Control::ApplyFont() {
    if (PaintManager* m = manager.data()) setFont(m->GetFont(fontIndex));
    UpdateCaptionToolTip();
}

namespace {

// The measured form of a caption. "plain" has the mnemonic marks removed and is used for measuring
// and for the tooltip; "shown" is the string to draw. For wrapped text fitsWidth stays true, as
// only the height is judged.
struct CaptionFit {
    QString plain;
    bool singleLine = true;
    bool fitsWidth = true;
    bool fitsHeight = true;
    QString shown;
};

}  // namespace

static CaptionFit FitCaption(const QString& text, bool mnemonic, bool endEllipsis, Qt::Alignment alignment,
                             const QRect& area, const QFontMetrics& metrics) {
    CaptionFit fit;
    fit.plain = text;
    if (mnemonic) fit.plain.remove(QLatin1Char('&'));
    // endEllipsis forces one line. Without it, text is single-line when it is neither top nor
    // bottom aligned and has no line break.
    fit.singleLine = endEllipsis || (!(alignment & (Qt::AlignTop | Qt::AlignBottom)) && !text.contains('\n'));
    if (fit.singleLine) {
        fit.fitsWidth = metrics.horizontalAdvance(fit.plain) <= area.width();
        // Two pixels of excess height are tolerated: a font 17 high fits an area of 15 but not one
        // of 14.
        fit.fitsHeight = metrics.height() <= area.height() + 2;
        // A caption that fits keeps its "&" so that the mnemonic can be underlined. A shortened
        // one is cut from the plain text, so its underline is lost.
        fit.shown = fit.fitsWidth ? text : metrics.elidedText(fit.plain, Qt::ElideRight, area.width());
    } else {
        const QRect needed =
            metrics.boundingRect(area, static_cast<int>(alignment | Qt::TextWordWrap), fit.plain);
        fit.fitsHeight = needed.height() <= area.height() + 2;
        fit.shown = text;
    }
    return fit;
}

// toolTipIsCaption tells a tooltip set here from one given by the skin or by code; only the former
// is replaced or withdrawn. Qt's setToolTip is called directly, because SetToolTip would clear
// that flag and notify the container.
void Control::UpdateCaptionToolTip() {
    if (!drawsCaption) return;
    const CaptionFit fit = FitCaption(GetText(), showMnemonic, endEllipsis, textAlignment,
                                      rect().marginsRemoved(textPadding), QFontMetrics(font()));
    const bool shortened = !GetText().isEmpty() && fit.singleLine && !fit.fitsWidth;
    if (shortened && (toolTip().isEmpty() || toolTipIsCaption)) {
        setToolTip(fit.plain);
        toolTipIsCaption = true;
    } else if (!shortened && toolTipIsCaption) {
        setToolTip(QString());
        toolTipIsCaption = false;
    }
}

bool Control::IsCaptionClipped() const {
    if (!drawsCaption || GetText().isEmpty()) return false;
    const QRect area = rect().marginsRemoved(textPadding);
    const CaptionFit fit =
        FitCaption(GetText(), showMnemonic, endEllipsis, textAlignment, area, QFontMetrics(font()));
    // Missing height always counts as clipped, since the tooltip is only supplied for missing
    // width.
    if (!fit.fitsHeight) return true;
    if (fit.fitsWidth) return false;
    // Shortened: only with at least one character before the "…" and the whole caption as tooltip.
    return fit.shown.size() < 2 || toolTip() != fit.plain;
}

void Control::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateCaptionToolTip();
}

void Control::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Smoothing is needed only for round corners; without it straight edges stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, borderRound > 0);
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
    // hasFocus() also reports the focus of a proxy. The second test leaves out controls whose
    // embedded widget holds the focus, so they draw no extra frame.
    if (hasFocus() && focusProxy() == nullptr) PaintFocusFrame(painter);
}

void Control::PaintFocusFrame(QPainter& painter) {
    // A dotted frame inside the edge shows where Space, Enter and the arrow keys go.
    QPen pen(QColor(0x1D, 0x44, 0x73), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // drawRect with a pen one pixel wide covers one pixel more than the rectangle's width and
    // height. On a control 100 wide the frame runs from column 2 to column 97, leaving two free
    // columns on each side.
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
}

void Control::PaintBkColor(QPainter& painter) {
    // A colour without alpha (0x00RRGGBB) means "no background" in skins.
    if (!bkColor.isValid() || bkColor.alpha() == 0) return;
    // borderRound is a diameter, so 8 gives corners with a radius of 4. PaintBorder halves it in
    // the same way, which keeps the fill and the border aligned.
    if (borderRound > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), borderRound / 2.0, borderRound / 2.0);
        painter.fillPath(path, bkColor);
    } else {
        painter.fillRect(rect(), bkColor);
    }
}

void Control::PaintBkImage(QPainter& painter) {
    if (!bkImageText.isEmpty()) DrawImage(painter, bkImageText);
}

void Control::PaintBorder(QPainter& painter) {
    if (borderSize.isNull()) return;
    // Skins write border colours like 0x000000FF: the alpha byte is not used for borders.
    QColor color = borderColor;
    color.setAlpha(255);
    const QRect r = rect();
    // A round outline is drawn with a single pen and so needs four equal sides. Unequal sides are
    // drawn as straight strips below, even if borderRound is set.
    if (borderRound > 0 && borderSize.left() == borderSize.top() && borderSize.left() == borderSize.right() &&
        borderSize.left() == borderSize.bottom()) {
        QPen pen(color, borderSize.left());
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so the path moves inwards by half the border: 1 pixel
        // for a border of 2. Otherwise the outer half of the line would fall outside the control.
        const qreal half = borderSize.left() / 2.0;
        painter.drawRoundedRect(QRectF(r).adjusted(half, half, -half, -half), borderRound / 2.0,
                                borderRound / 2.0);
        return;
    }
    painter.fillRect(QRect(r.left(), r.top(), borderSize.left(), r.height()), color);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), borderSize.top()), color);
    // QRect::right() is the last column inside the rectangle, hence the + 1. With a width of 100
    // and a border of 2 the strip starts at 98 and covers columns 98 and 99.
    painter.fillRect(QRect(r.right() + 1 - borderSize.right(), r.top(), borderSize.right(), r.height()),
                     color);
    painter.fillRect(QRect(r.left(), r.bottom() + 1 - borderSize.bottom(), r.width(), borderSize.bottom()),
                     color);
}

// The descriptor is parsed again at each call. The result is false, with nothing drawn, when there
// is no manager, the descriptor is empty or the manager has no such image.
bool Control::DrawImage(QPainter& painter, const QString& descriptor) {
    PaintManager* m = manager.data();
    if (m == nullptr || descriptor.isEmpty()) return false;
    const ImageDescriptor image = ImageDescriptor::Parse(descriptor);
    const QImage* file = m->GetImage(image.file, image.mask);
    if (file == nullptr) return false;
    ImagePainter::Draw(painter, rect(), image, *file);
    return true;
}

void Control::DrawTextIn(QPainter& painter, const QString& value, const QColor& color) {
    if (value.isEmpty()) return;
    const QRect area = rect().marginsRemoved(textPadding);
    const int mnemonicFlag = showMnemonic ? Qt::TextShowMnemonic : 0;
    painter.setPen(color);
    painter.setFont(font());
    // Must match the single-line rule in FitCaption, or text would be measured one way and drawn
    // another.
    const bool singleLine = !(textAlignment & (Qt::AlignTop | Qt::AlignBottom)) && !value.contains('\n');
    if (endEllipsis || singleLine) {
        // Too long for one line: shortened with "…" (the tooltip shows the whole caption).
        const CaptionFit fit =
            FitCaption(value, showMnemonic, endEllipsis, textAlignment, area, painter.fontMetrics());
        const QString& shown = fit.shown;
        painter.drawText(area, static_cast<int>(textAlignment | Qt::TextSingleLine) | mnemonicFlag, shown);
    } else {
        painter.drawText(area, static_cast<int>(textAlignment | Qt::TextWordWrap) | mnemonicFlag, value);
    }
}

}  // namespace ui
