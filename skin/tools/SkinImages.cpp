// Draws the images the skins use (icons, digit strip, check boxes, buttons, tree folders, device
// pictures) into a skin folder at build time, so the repository holds no binary artwork.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// A new QImage holds uninitialised pixels, so the fill is needed before anything is painted over
// it.
QImage NewImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool Save(const QImage& image, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    // Makes the parent of the file, not just the output folder: "Icon/checked.png" needs an Icon
    // folder. If this fails, the save below reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool bmp = name.endsWith(".bmp");
    // RGB32 carries no transparency, so an image saved as .bmp needs an opaque ground of its own,
    // as ButtonFace lays down.
    const QImage out = bmp ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!out.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The painter lives just for this call, so it has finished with the image before the caller
// returns or saves it.
void Paint(QImage& image, const std::function<void(QPainter&)>& draw) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
}

QImage PcIcon() {
    QImage image = NewImage(80, 80);
    Paint(image, [](QPainter& p) {
        // Monitor.
        p.setPen(QPen(QColor(0x37, 0x47, 0x5A), 2));
        // Gradient points are image coordinates, not relative to the shape. The screen spans y 11
        // to 48 within the gradient's 8 to 52, so neither end colour is reached in full.
        QLinearGradient screen(0, 8, 0, 52);
        screen.setColorAt(0, QColor(0x6F, 0xB7, 0xF2));
        screen.setColorAt(1, QColor(0x1E, 0x5F, 0xA8));
        p.setBrush(QColor(0x4A, 0x55, 0x63));
        p.drawRoundedRect(QRectF(8, 6, 64, 48), 4, 4);
        p.setBrush(screen);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(13, 11, 54, 37));
        // Alpha 70 of 255 lets about 73% of the screen show through the glare.
        p.setBrush(QColor(255, 255, 255, 70));
        QPainterPath glare;
        glare.moveTo(13, 11);
        glare.lineTo(45, 11);
        // The triangle is left open; filling closes it, and without a pen no edge is missed.
        glare.lineTo(13, 35);
        p.drawPath(glare);
        // Stand and keyboard.
        p.setBrush(QColor(0x4A, 0x55, 0x63));
        p.drawRect(QRectF(35, 54, 10, 8));
        p.drawRoundedRect(QRectF(22, 62, 36, 4), 2, 2);
        p.setBrush(QColor(0x8A, 0x94, 0xA0));
        p.drawRoundedRect(QRectF(10, 69, 60, 8), 2, 2);
        p.setBrush(QColor(0xD8, 0xDD, 0xE3));
        // The ninth key starts at 13 + 8 * 6.2 = 62.6 and ends at 67.1, inside the keyboard's
        // right edge at 70.
        for (int i = 0; i < 9; ++i) p.drawRect(QRectF(13 + i * 6.2, 71, 4.5, 4));
    });
    return image;
}

// Seven segments a..g of one digit in a 31 x 43 cell.
void DrawDigit(QPainter& p, int digit, int left) {
    // Indexed by digit, which must be 0 to 9. Bit s of a mask lights segments[s] below, so the two
    // tables must keep the same order.
    static const int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // These are the centre lines of the bars. With half the thickness added, a digit covers left +
    // 4 to left + 27 and y 2 to 41, which leaves a margin in its cell.
    const double x0 = left + 6;
    const double x1 = left + 25;
    const double y0 = 4;
    const double y1 = 21.5;
    const double y2 = 39;
    const double t = 4.0;
    // A flat bar with pointed ends. The tips stop 1 short of the corner, so neighbouring segments
    // keep a gap: with left 0 they lie at x 7 and 24.
    auto horizontal = [&](double y) {
        QPainterPath path;
        path.moveTo(x0 + 1, y);
        path.lineTo(x0 + t / 2 + 1, y - t / 2);
        path.lineTo(x1 - t / 2 - 1, y - t / 2);
        path.lineTo(x1 - 1, y);
        path.lineTo(x1 - t / 2 - 1, y + t / 2);
        path.lineTo(x0 + t / 2 + 1, y + t / 2);
        path.closeSubpath();
        return path;
    };
    // The same bar upright; from y0 to y1 its tips lie at 5 and 20.5.
    auto vertical = [&](double x, double ya, double yb) {
        QPainterPath path;
        path.moveTo(x, ya + 1);
        path.lineTo(x + t / 2, ya + t / 2 + 1);
        path.lineTo(x + t / 2, yb - t / 2 - 1);
        path.lineTo(x, yb - 1);
        path.lineTo(x - t / 2, yb - t / 2 - 1);
        path.lineTo(x - t / 2, ya + t / 2 + 1);
        path.closeSubpath();
        return path;
    };
    const QPainterPath segments[7] = {
        horizontal(y0),       vertical(x1, y0, y1), vertical(x1, y1, y2), horizontal(y2),
        vertical(x0, y1, y2), vertical(x0, y0, y1), horizontal(y1),
    };
    const int mask = kSegments[digit];
    for (int s = 0; s < 7; ++s) {
        // Unlit segments are drawn too, at alpha 28 of 255, as the faint ghost of a real display.
        p.setBrush((mask >> s) & 1 ? QColor(0xE5, 0x3B, 0x2E) : QColor(0xE5, 0x3B, 0x2E, 28));
        p.setPen(Qt::NoPen);
        p.drawPath(segments[s]);
    }
}

QImage DigitStrip() {
    // Ten cells of 31 side by side, so digit n starts at n * 31: digit 7 at x 217. A change of
    // cell width must be made here and in the loop below.
    QImage image = NewImage(310, 43);
    Paint(image, [](QPainter& p) {
        for (int digit = 0; digit < 10; ++digit) DrawDigit(p, digit, digit * 31);
    });
    return image;
}

QImage CheckImage(bool checked) {
    QImage image = NewImage(16, 16);
    Paint(image, [checked](QPainter& p) {
        p.setPen(QPen(QColor(0x5A, 0x6B, 0x80), 1));
        p.setBrush(checked ? QColor(0x2F, 0x7D, 0xD1) : QColor(Qt::white));
        // The half-pixel offset puts the 1-wide outline on whole pixels, which keeps it sharp
        // under antialiasing.
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        // Leaves just the drawing function; the empty box is still returned.
        if (!checked) return;
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(4.2, 8.2);
        tick.lineTo(7, 11);
        tick.lineTo(12, 5);
        p.drawPath(tick);
    });
    return image;
}

// Two 16 x 16 cells: normal and hot. Expanded folders point down, collapsed ones right.
QImage TreeFolder(bool expanded) {
    QImage image = NewImage(32, 16);
    Paint(image, [expanded](QPainter& p) {
        for (int cell = 0; cell < 2; ++cell) {
            const QColor color = cell == 0 ? QColor(0x50, 0x5A, 0x66) : QColor(0x1F, 0x6F, 0xD0);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            QPainterPath arrow;
            // Shifts the same arrow into the second cell, where it differs in colour alone.
            const double x = cell * 16;
            if (expanded) {
                arrow.moveTo(x + 4, 6);
                arrow.lineTo(x + 12, 6);
                arrow.lineTo(x + 8, 11);
            } else {
                arrow.moveTo(x + 6, 4);
                arrow.lineTo(x + 11, 8);
                arrow.lineTo(x + 6, 12);
            }
            arrow.closeSubpath();
            p.drawPath(arrow);
        }
    });
    return image;
}

QImage ButtonFace(const QColor& top, const QColor& bottom, const QColor& border) {
    QImage image = NewImage(75, 24);
    // Replaces the transparent fill, so the corners outside the rounded face stay opaque in the
    // .bmp files.
    image.fill(QColor(0xF4, 0xF6, 0xF9));
    Paint(image, [&](QPainter& p) {
        QLinearGradient fill(0, 0, 0, 24);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        p.setBrush(fill);
        p.setPen(QPen(border, 1));
        // With its 1-wide pen this reaches exactly the edges of the 75 x 24 image.
        p.drawRoundedRect(QRectF(0.5, 0.5, 74, 23), 3, 3);
    });
    return image;
}

// A single 10 x 10 cell with no hot state, unlike TreeFolder; expanded again points down and
// collapsed right.
QImage ListIcon(bool expanded) {
    QImage image = NewImage(10, 10);
    Paint(image, [expanded](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x60, 0x6B, 0x78));
        QPainterPath arrow;
        if (expanded) {
            arrow.moveTo(1, 3);
            arrow.lineTo(9, 3);
            arrow.lineTo(5, 8);
        } else {
            arrow.moveTo(3, 1);
            arrow.lineTo(8, 5);
            arrow.lineTo(3, 9);
        }
        arrow.closeSubpath();
        p.drawPath(arrow);
    });
    return image;
}

QImage Inverter() {
    QImage image = NewImage(64, 90);
    Paint(image, [](QPainter& p) {
        // Equal y values make the shading run from left to right.
        QLinearGradient body(0, 0, 64, 0);
        body.setColorAt(0, QColor(0xDD, 0xE2, 0xE8));
        body.setColorAt(1, QColor(0xA9, 0xB3, 0xBE));
        p.setPen(QPen(QColor(0x4F, 0x5B, 0x68), 1.5));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(4, 2, 56, 86), 4, 4);
        // Cooling fins on top, display and keypad.
        p.setPen(QPen(QColor(0x7A, 0x86, 0x93), 1));
        // The last fin stands at 10 + 5 * 8.8 = 54, short of the body's edge at 60.
        for (int i = 0; i < 6; ++i) p.drawLine(QPointF(10 + i * 8.8, 5), QPointF(10 + i * 8.8, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1B, 0x2A, 0x38));
        p.drawRoundedRect(QRectF(12, 18, 40, 16), 2, 2);
        p.setBrush(QColor(0x39, 0xE0, 0x7A));
        for (int i = 0; i < 4; ++i) p.drawRect(QRectF(16 + i * 9, 22, 6, 8));
        p.setBrush(QColor(0x2F, 0x7D, 0xD1));
        for (int r = 0; r < 2; ++r) {
            // Columns start at x 15, 28 and 41, rows at y 42 and 54, so the keypad ends at y 62,
            // above the blocks at 72.
            for (int c = 0; c < 3; ++c) p.drawEllipse(QRectF(15 + c * 13, 42 + r * 12, 8, 8));
        }
        p.setBrush(QColor(0x4F, 0x5B, 0x68));
        for (int i = 0; i < 5; ++i) p.drawRect(QRectF(12 + i * 8.5, 72, 5, 10));
    });
    return image;
}

QImage Servo() {
    QImage image = NewImage(64, 90);
    Paint(image, [](QPainter& p) {
        QLinearGradient body(0, 0, 64, 0);
        body.setColorAt(0, QColor(0x45, 0x4E, 0x58));
        body.setColorAt(1, QColor(0x2A, 0x31, 0x39));
        p.setPen(QPen(QColor(0x1A, 0x1F, 0x25), 1.5));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(10, 2, 44, 86), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x10, 0x14, 0x18));
        p.drawRect(QRectF(16, 10, 32, 12));
        p.setBrush(QColor(0xFF, 0x8A, 0x1F));
        for (int i = 0; i < 3; ++i) p.drawRect(QRectF(19 + i * 9, 12, 7, 8));
        p.setBrush(QColor(0xC9, 0xCF, 0xD6));
        // The bars start at y 30, 42, 54 and 66; the last ends at 74, clear of the lamp at 80.
        for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(16, 30 + i * 12, 32, 8), 2, 2);
        p.setBrush(QColor(0x39, 0xE0, 0x7A));
        p.drawEllipse(QRectF(28, 80, 6, 6));
    });
    return image;
}

QImage CaptionBackground() {
    QImage image = NewImage(8, 36);
    Paint(image, [](QPainter& p) {
        // The colour changes with y alone, so all eight columns are alike and the picture can be
        // repeated or stretched sideways without a seam.
        QLinearGradient fill(0, 0, 0, 36);
        fill.setColorAt(0, QColor(0x2B, 0x5C, 0x94));
        fill.setColorAt(1, QColor(0x1D, 0x44, 0x73));
        p.fillRect(QRect(0, 0, 8, 36), fill);
    });
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed.
    // Offscreen lets the tool run in a build without a display, and replaces a value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: drivedesk-skin-images OUTPUT_DIR...\n");
        return 2;
    }
    bool ok = true;
    // Each argument is a folder of its own and gets the full set of images.
    for (int i = 1; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        QDir().mkpath(dir.path());
        // The &= does not short-circuit: after a failed write the remaining images are still
        // tried, and the exit code is 1 at the end.
        ok &= Save(PcIcon(), dir, "pc.png");
        ok &= Save(DigitStrip(), dir, "RovuNumber.png");
        ok &= Save(CheckImage(true), dir, "checked.png");
        ok &= Save(CheckImage(false), dir, "unchecked.png");
        ok &= Save(CheckImage(true), dir, "Icon/checked.png");
        ok &= Save(CheckImage(false), dir, "Icon/unchecked.png");
        // The "_a" name takes the collapsed arrow and "_b" the expanded one, as with the list
        // icons below.
        ok &= Save(TreeFolder(false), dir, "Icon/treeview_a.png");
        ok &= Save(TreeFolder(true), dir, "Icon/treeview_b.png");
        ok &= Save(ButtonFace(QColor(0xFB, 0xFC, 0xFD), QColor(0xE1, 0xE6, 0xEC), QColor(0x9A, 0xA7, 0xB5)),
                   dir, "button_nor.bmp");
        ok &= Save(ButtonFace(QColor(0xEE, 0xF6, 0xFF), QColor(0xC9, 0xE1, 0xFA), QColor(0x4A, 0x8B, 0xD6)),
                   dir, "button_over.bmp");
        // The pushed face is darker at the top than at the bottom, the reverse of the other two,
        // so it looks sunk in.
        ok &= Save(ButtonFace(QColor(0xBF, 0xD8, 0xF3), QColor(0xDD, 0xEA, 0xF8), QColor(0x2F, 0x6D, 0xB5)),
                   dir, "button_down.bmp");
        // The monitor groups' run buttons: plain, hot and pushed faces.
        ok &= Save(ButtonFace(QColor(0xF4, 0xF8, 0xFC), QColor(0xDC, 0xE6, 0xF0), QColor(0x8A, 0x97, 0xA6)),
                   dir, "unsel.bmp");
        // The hot and pushed faces repeat the colours of button_over and button_down; a change to
        // one pair does not reach the other.
        ok &= Save(ButtonFace(QColor(0xEE, 0xF6, 0xFF), QColor(0xC9, 0xE1, 0xFA), QColor(0x4A, 0x8B, 0xD6)),
                   dir, "btn_hot.png");
        ok &= Save(ButtonFace(QColor(0xBF, 0xD8, 0xF3), QColor(0xDD, 0xEA, 0xF8), QColor(0x2F, 0x6D, 0xB5)),
                   dir, "btn_push.png");
        ok &= Save(ListIcon(false), dir, "list_icon_a.png");
        ok &= Save(ListIcon(true), dir, "list_icon_b.png");
        ok &= Save(Inverter(), dir, "Inverter.png");
        ok &= Save(Servo(), dir, "Servo.png");
        ok &= Save(CaptionBackground(), dir, "caption.png");
    }
    return ok ? 0 : 1;
}
