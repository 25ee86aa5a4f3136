#include "files/ReportPdf.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <memory>
#include <string_view>

#include "files/AtomicFile.h"

namespace {
// A GUI application for this call when the program has none (the command-line tool): the PDF writer
// needs the font database, which needs one. It uses no display.
std::unique_ptr<QGuiApplication> GuiApplicationIfNone() {
    if (QGuiApplication::instance() != nullptr) return nullptr;
    // Must come before the constructor, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt refers to argc and argv for as long as the application lives, so they must outlast this
    // function.
    static int argc = 1;
    static char name[] = "drivedesk-report";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}
}  // namespace

bool WriteReportPdf(const std::string& html, const std::string& path, std::string& error) {
    const auto application = GuiApplicationIfNone();
    // The document is printed into memory and handed whole to the one file writer, so the PDF writer
    // never opens a name of its own beside the target.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("DriveDesk commissioning report"));
        writer.setCreator(QStringLiteral("DriveDesk"));
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
        document.print(&writer);
    }
    if (bytes.isEmpty()) {
        error = "cannot write " + path + ": the PDF could not be made";
        return false;
    }
    return WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               &error);
}
