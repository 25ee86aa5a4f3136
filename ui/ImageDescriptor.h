#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QString>

namespace ui {

// What a skin says about one image: either a bare file name ("pc.png") or a list of
// key='value' pairs ("file='x.png' source='0,0,16,16' dest='0,2,16,18' corner='4,4,4,4' fade='200'").
// source picks a part of the file, dest places it inside the control, corner keeps the edges
// unstretched, fade is the opacity 0..255, mask is a colour drawn transparent.
struct ImageDescriptor {
    QString file;
    QRect source;  // empty: whole file
    QRect dest;    // empty: whole control
    QMargins corner;
    int fade = 255;
    QColor mask;  // invalid: none
    bool hole = false;
    bool xtiled = false;
    bool ytiled = false;

    static ImageDescriptor Parse(const QString& text);
    bool IsEmpty() const { return file.isEmpty(); }
    bool operator==(const ImageDescriptor&) const = default;
};

}  // namespace ui
