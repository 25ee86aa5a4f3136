/*
 * Splits a caption into a flat list of text, image and space runs by walking from one '<' to the
 * next '>'. The current colour is carried along and stamped on the text runs. MarkupPlainText
 * reuses the same parse and keeps the text runs alone.
 */
#include "ui/LabelMarkup.h"

namespace ui {

namespace {

void AppendText(std::vector<MarkupRun>& runs, const QString& text, const QColor& color) {
    if (text.isEmpty()) return;
    // Joining neighbours of one colour puts an unknown tag and the text on both sides of it into a
    // single run instead of three.
    if (!runs.empty() && runs.back().kind == MarkupRun::Kind::kText && runs.back().color == color) {
        runs.back().text += text;
        return;
    }
    runs.push_back({MarkupRun::Kind::kText, text, 0, color});
}

}  // namespace

std::vector<MarkupRun> ParseLabelMarkup(const QString& markup) {
    std::vector<MarkupRun> runs;
    QColor color;
    int pos = 0;
    while (pos < markup.size()) {
        const int open = markup.indexOf(QLatin1Char('<'), pos);
        if (open < 0) {
            AppendText(runs, markup.mid(pos), color);
            break;
        }
        AppendText(runs, markup.mid(pos, open - pos), color);
        const int close = markup.indexOf(QLatin1Char('>'), open);
        if (close < 0) {
            AppendText(runs, markup.mid(open), color);
            break;
        }
        const QString tag = markup.mid(open + 1, close - open - 1).trimmed();
        bool known = true;
        if (tag.startsWith(QLatin1String("i "))) {
            runs.push_back({MarkupRun::Kind::kImage, tag.mid(2).trimmed(), 0, {}});
        } else if (tag.startsWith(QLatin1String("x "))) {
            bool ok = false;
            const int space = tag.mid(2).trimmed().toInt(&ok);
            // A space of zero or less is a valid tag that adds nothing, while one whose number
            // does not convert is shown as written.
            if (ok && space > 0) runs.push_back({MarkupRun::Kind::kSpace, {}, space, {}});
            known = ok;
        } else if (tag.startsWith(QLatin1String("c "))) {
            const QColor chosen(tag.mid(2).trimmed());
            known = chosen.isValid();
            if (known) color = chosen;
        } else if (tag == QLatin1String("/c")) {
            // Colours do not nest: the end tag goes back to the label's own colour, not to one
            // chosen earlier.
            color = QColor();
        } else {
            known = false;
        }
        if (!known) AppendText(runs, markup.mid(open, close - open + 1), color);
        pos = close + 1;
    }
    return runs;
}

QString MarkupPlainText(const QString& markup) {
    QString plain;
    for (const MarkupRun& run : ParseLabelMarkup(markup)) {
        if (run.kind == MarkupRun::Kind::kText) plain += run.text;
    }
    return plain.trimmed();
}

}  // namespace ui
