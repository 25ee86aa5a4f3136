#pragma once

#include <QColor>
#include <QString>
#include <vector>

namespace ui {

// The small markup that list rows use in their captions: "<i file>" an image from the skin folder,
// "<x n>" n pixels of space, "<c #RRGGBB>text</c>" coloured text. Anything else is plain text; an
// unknown or unclosed tag is shown as written.
struct MarkupRun {
    enum class Kind { kText, kImage, kSpace };
    Kind kind = Kind::kText;
    QString text;   // the text, or the image file
    int space = 0;  // pixels, for kSpace
    QColor color;   // invalid: the label's own text colour
};

std::vector<MarkupRun> ParseLabelMarkup(const QString& markup);
// What the markup says in words (for screen readers and width estimates).
QString MarkupPlainText(const QString& markup);

}  // namespace ui
