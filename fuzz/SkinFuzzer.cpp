// The skin reader given any bytes as a skin file: it must not crash, and it either builds a control
// tree or says why not.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <memory>

#include "fuzz/FuzzInput.h"
#include "ui/Control.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"

namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "skin_fuzzer";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

QString SkinPath() {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("skin_fuzzer_%1.xml").arg(QCoreApplication::applicationPid()));
    return path;
}

}  // namespace

// The font library caches what it loads for the life of the process; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Application();
    ui::PaintManager manager;
    ui::DialogBuilder builder;
    // Text that starts like XML is handed over as text (the quick road, as the program's own inline
    // skins are); anything else goes through a file, which keeps its bytes exactly as given.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString skin = text;
    if (!text.trimmed().startsWith(u'<')) {
        QFile file(SkinPath());
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                   static_cast<qint64>(size));
        file.close();
        skin = SkinPath();
    }
    std::unique_ptr<ui::Control> root(builder.Create(skin, {}, nullptr, &manager));
    FUZZ_CHECK(root != nullptr || !builder.GetLastError().isEmpty());
    root.reset();
    // Deferred deletes and posted work of the tree run now, not after the next input.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    return 0;
}
