/*
 * Checks the path of a skin image from text to pixels. Descriptor texts are parsed and compared
 * field by field, then parsed descriptors are drawn from a two pixel picture onto a white target
 * and single pixels are read back. The last test goes through the paint manager, which loads real
 * files, and checks that a FIFO or a folder yields no image.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <future>

#include "TestApplication.h"
#include "ui/ImageDescriptor.h"
#include "ui/ImagePainter.h"
#include "ui/PaintManager.h"

using ui::ImageDescriptor;

namespace {

// The name becomes part of the generated test name, so it must be unique and made of letters,
// digits or underscores.
struct DescriptorCase {
    const char* name;
    const char* text;
    ImageDescriptor expected;
};

// The defaults are what parsing must yield for a key that is absent: null rectangles, zero margins
// and a fade of 255.
ImageDescriptor Make(const char* file, QRect source = {}, QRect dest = {}, QMargins corner = {},
                     int fade = 255) {
    ImageDescriptor d;
    d.file = file;
    d.source = source;
    d.dest = dest;
    d.corner = corner;
    d.fade = fade;
    return d;
}

class DescriptorParse : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorParse, ReadsEveryKey) {
    const DescriptorCase& c = GetParam();
    const ImageDescriptor parsed = ImageDescriptor::Parse(QString::fromUtf8(c.text));
    EXPECT_EQ(parsed.file, c.expected.file);
    EXPECT_EQ(parsed.source, c.expected.source);
    EXPECT_EQ(parsed.dest, c.expected.dest);
    EXPECT_EQ(parsed.corner, c.expected.corner);
    EXPECT_EQ(parsed.fade, c.expected.fade);
}

// Rectangles in the text are left, top, right, bottom, while QRect takes a width and height:
// '0,2,16,18' becomes 16 wide and 18 - 2 = 16 high. Text without a key is taken as the file name,
// and a fade of 999 is cut to 255.
INSTANTIATE_TEST_SUITE_P(
    Texts, DescriptorParse,
    ::testing::Values(DescriptorCase{"BareFileName", "pc.png", Make("pc.png")},
                      DescriptorCase{"QuotedFile", "file='pc.png' ", Make("pc.png")},
                      DescriptorCase{"DestinationRectangle", "file='checked.png' dest='0,2,16,18'",
                                     Make("checked.png", {}, QRect(0, 2, 16, 16))},
                      DescriptorCase{"SourceRectangle", "file='Icon/treeview_b.png' source='16,0,32,16' ",
                                     Make("Icon/treeview_b.png", QRect(16, 0, 16, 16))},
                      DescriptorCase{"Fade", "file='button_nor.bmp' fade='200'",
                                     Make("button_nor.bmp", {}, {}, {}, 200)},
                      DescriptorCase{"CornerAndFadeClamped", "file='b.png' corner='4,4,4,4' fade='999'",
                                     Make("b.png", {}, {}, QMargins(4, 4, 4, 4), 255)},
                      DescriptorCase{"Empty", "", Make("")}),
    [](const auto& info) { return std::string(info.param.name); });

// A 2 x 1 image: left pixel red, right pixel blue.
QImage TwoColours() {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    return image;
}

// The picture is handed straight to Draw, so the file name in the descriptor is never opened here.
QImage Paint(const char* descriptor, QSize size = QSize(10, 10)) {
    QImage target(size, QImage::Format_ARGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    ui::ImagePainter::Draw(painter, target.rect(), ImageDescriptor::Parse(descriptor), TwoColours());
    // Painting has to end before the image is returned, as a QImage should not be copied while a
    // painter is active on it.
    painter.end();
    return target;
}

TEST(ImagePainter, SourcePicksThePartAndDestPlacesIt) {
    const QImage image = Paint("file='x.png' source='1,0,2,1' dest='2,3,6,7'");
    // The source starts at x 1 and is one pixel wide, so it holds just the blue pixel. The
    // destination covers x 2 to 5 and y 3 to 6; the two white probes lie on either side of it.
    EXPECT_EQ(image.pixel(4, 5), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));  // outside dest
    EXPECT_EQ(image.pixel(7, 8), qRgb(255, 255, 255));
}

TEST(ImagePainter, FadeBlendsWithWhatIsBelow) {
    const QImage image = Paint("file='x.png' source='0,0,1,1' fade='128'");
    const QColor pixel = QColor::fromRgb(image.pixel(5, 5));
    EXPECT_NEAR(pixel.red(), 255, 2);
    // Red at 128 of 255 over white leaves about half of the white's green: 255 * (1 - 128 / 255) =
    // 127. The red channel is 255 in both, so it doesn't change. The tolerance allows for
    // rounding.
    EXPECT_NEAR(pixel.green(), 127, 3);
}

TEST(ImagePainter, CornersKeepTheirSize) {
    // Corner 1 pixel left and right: the left column stays red, the right column stays blue at any width.
    const QImage image = Paint("file='x.png' corner='1,0,1,0'", QSize(20, 4));
    EXPECT_EQ(image.pixel(0, 2), qRgb(255, 0, 0));
    // Column 19 is the last of 20. The two corners use up the whole two pixel source, so there is
    // no middle part to check.
    EXPECT_EQ(image.pixel(19, 2), qRgb(0, 0, 255));
}

}  // namespace

// Image files are read only when they are regular files: a FIFO named as an image (an absolute path
// from a file the user opened) must give no image at once, never hold the window thread.
TEST(PaintManagerImages, OnlyRegularFilesAreRead) {
    // This test has no fixture, so it creates the application itself.
    TestApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage red(4, 3, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString png = folder.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(png));
    const QString fifo = folder.filePath(QStringLiteral("fifo.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    ui::PaintManager manager;
    // The pointer is not for the caller to delete; the test just reads through it.
    const QImage* image = manager.GetImage(png);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(4, 3));

    // Opening a FIFO for reading normally blocks until a writer appears, so the call runs on its
    // own thread and the wait for it is limited to 20 seconds.
    auto loading = std::async(std::launch::async, [&] { return manager.GetImage(fifo); });
    if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked read go (a writer that closes at once) so the test can end.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK this open fails instead of waiting when no reader is there. The release
        // matters because the future's get, and its destructor too, would otherwise wait for the
        // stuck thread for ever.
        if (writer >= 0) ::close(writer);
        ADD_FAILURE() << "the image read waited on the FIFO";
    }
    EXPECT_EQ(loading.get(), nullptr);
    // A folder exists but is not a regular file either, so it gives null as well.
    EXPECT_EQ(manager.GetImage(folder.path()), nullptr);
}
