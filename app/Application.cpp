/*
 * Brings the process up, runs the Qt message loop and takes everything down again. DefaultOptions
 * works out the paths, and Start puts language, skin folder and link settings into the shared
 * context before it constructs the main window, because the window reads its texts from there
 * while it builds itself. Main calls Start, Run and Shutdown in that order, and calls Shutdown
 * after a failed Start too, so Shutdown has to cope with a window that was not built.
 */
#include "app/Application.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "app/MessageBoxes.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/LanguageResources.h"
#include "files/CommunicationConfigFile.h"
#include "ui/PaintManager.h"
#include "ui/WindowMessages.h"

Application::Options Application::DefaultOptions(const QStringList& arguments) {
    Options options;
    options.resourceDatabase = ResourceDatabasePath();
    options.skinRoot =
        QDir(QString::fromStdString(ExecutableFolder().string())).filePath(QStringLiteral("skin/2.0"));
    // The first argument is the program itself and is skipped. Of several arguments without a
    // leading dash the last one wins: with a.prj followed by b.prj, b.prj is opened.
    for (const QString& argument : arguments.mid(1)) {
        if (!argument.startsWith(QLatin1Char('-'))) options.projectFile = argument.toStdString();
    }
    return options;
}

bool Application::Start(const Options& options) {
    context.resourceDatabase = options.resourceDatabase;
    context.languageTexts = LoadLanguageTable(options.resourceDatabase);
    context.language = context.languageTexts.Language();
    // Stations load their device database in the interface language from here on.
    SetDeviceTextLanguage(context.language);

    // Without a selected language the window still gets a skin: the English one.
    const QString folder =
        context.language == LanguageTable::kChinese ? QStringLiteral("CN") : QStringLiteral("EN");
    ui::PaintManager::SetResourcePath(QDir(options.skinRoot).filePath(folder));
    // The skin folder has to be set before this call, because the second file name is built from
    // it.
    context.linkSettings.UseSavedDefaults(ReadSavedDefaults(
        context.linkSettingsFile, QDir(ui::PaintManager::GetResourcePath())
                                      .filePath(QStringLiteral("CommunicationConfigure.xml"))
                                      .toStdString()));
    context.linkSettings.ApplyTo(context);

    if (!context.languageTexts.LoadError().empty()) {
        ShowMessageText(context, 0,
                        QString::fromUtf8(LanguageTable::kMissingText) + QLatin1Char('\n') +
                            QString::fromStdString(context.languageTexts.LoadError()));
    }

    linkErrors = std::make_unique<LinkErrorNotifier>();
    // Installed before the window is created, since the window starts the exchange thread from its
    // create message.
    context.SetLinkErrorSink(linkErrors->Sink());
    auto* window = new MainFrameWnd(context);
    window->SetDeleteOnFinalMessage(true);
    window->Create(nullptr, QString(), ui::WindowStyle::kOverlappedWindow | ui::WindowStyle::kVisible, 0, 0,
                   0, 1000, 600);
    // No root control means the skin built nothing. mainWindow is still null here, so the window
    // is deleted on the spot and Shutdown finds nothing left to delete.
    if (window->GetPaintManager().GetRoot() == nullptr) {
        delete window;
        return false;
    }
    window->resize(1000, 600);
    window->CenterWindow();
    window->ShowWindow(true);
    window->SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kMaximize);
    mainWindow = window;
    // Until this is set, BusPollLink::PollingShown answers false, so a half-built window does not
    // count as showing the bus page.
    context.mainWindow = window;
    if (!options.projectFile.empty()) window->Projects().Open(options.projectFile);
    return true;
}

int Application::Main(const Options& options) {
    if (!Start(options)) {
        Shutdown();
        std::fprintf(stderr, "DriveDesk: the main window skin builds nothing; see the reason above\n");
        return 1;
    }
    Run();
    Shutdown();
    return 0;
}

int Application::Run() {
    return QApplication::exec();
}

void Application::Shutdown() {
    // Workers first: they read queues, links and controls that go away below.
    context.StopWorkers();
    context.SetLinkErrorSink(PrintLinkError);
    linkErrors.reset();
    context.mainWindow = nullptr;
    // The window may have deleted itself after its final message. The QPointer is null then, and
    // the delete does nothing.
    delete mainWindow.data();
}

MainFrameWnd* Application::MainWindow() const {
    return mainWindow.data();
}
