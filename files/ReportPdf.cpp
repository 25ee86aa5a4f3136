/*
 * Lays out HTML in a Qt text document, prints it to a ".part" file beside the target and renames
 * that file once it exists and is not empty. The application object is created first, so it
 * outlives the document and the writer, which need its fonts. Success is judged from the file
 * system, since the printing calls return nothing to test.
 */
#include "files/ReportPdf.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>
#include <filesystem>
#include <memory>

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
    const std::string temporary = path + ".part";
    {
        // The enclosing block destroys the writer, which closes the file, before the size check
        // and the rename.
        QPdfWriter writer(QString::fromStdString(temporary));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("DriveDesk commissioning report"));
        writer.setCreator(QStringLiteral("DriveDesk"));
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
        document.print(&writer);
    }
    std::error_code failure;
    if (!std::filesystem::is_regular_file(temporary, failure) || std::filesystem::file_size(temporary, failure) == 0) {
        std::filesystem::remove(temporary, failure);
        error = "cannot write " + path;
        return false;
    }
    std::filesystem::rename(temporary, path, failure);
    if (failure) {
        std::filesystem::remove(temporary, failure);
        error = "cannot write " + path + ": " + failure.message();
        return false;
    }
    return true;
}
