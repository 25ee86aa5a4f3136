#pragma once

#include "ui/Control.h"

namespace ui {

// A control that shows its text. A caption too long for the label is shortened with "…" and the
// whole caption becomes its tooltip. With "autowidth" the label is as wide as its caption; with
// "showhtml" the caption is markup.
class Label : public Control {
public:
    Label() { SetDrawsCaption(true); }
    QString GetClass() const override { return QStringLiteral("LabelUI"); }

    // Width the caption needs on one line with the text padding, in the control's font.
    virtual int CaptionWidth() const;
    bool IsAutoWidth() const { return autoWidth; }
    void SetAutoWidth(bool value);

    // Captions written in the list-row markup (ui/LabelMarkup.h) are drawn as images, spaces and
    // coloured text.
    bool IsShowHtml() const { return showHtml; }
    void SetShowHtml(bool value);
    QSize EstimateSize(const QSize& available) const override;
    void SetText(const QString& value) override;
    void SetAttribute(const QString& attribute, const QString& value) override;

protected:
    void PaintText(QPainter& painter) override;

private:
    void PaintMarkup(QPainter& painter);

    bool autoWidth = false;
    bool showHtml = false;
};

}  // namespace ui
