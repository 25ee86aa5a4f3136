#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "app/LinkErrorNotifier.h"

class ApplicationContext;
class MainFrameWnd;

// The life of the process: language texts and skin folder, the main window centred then maximised,
// the message loop, and a shutdown that stops every worker before the context releases anything.
class Application {
public:
    struct Options {
        std::filesystem::path resourceDatabase;  // "DataBase/Resource.db" beside the executable
        QString skinRoot;                        // "skin/2.0" beside the executable
        std::filesystem::path projectFile;       // a project to open at start-up, as a double click does
    };

    explicit Application(ApplicationContext& context) : context(context) {}

    // The defaults, and a project named on the command line.
    static Options DefaultOptions(const QStringList& arguments = {});

    // Loads the language texts (telling the user when the resource database cannot be read), picks
    // "EN" or "CN" (English when no language is selected), creates and shows the main window.
    bool Start(const Options& options);
    // The whole life of the process: start, message loop, shutdown. The exit code is 0, or 1 with a
    // note on standard error when the main window could not be built.
    int Main(const Options& options);
    int Run();
    void Shutdown();

    MainFrameWnd* MainWindow() const;

private:
    ApplicationContext& context;
    QPointer<MainFrameWnd> mainWindow;
    std::unique_ptr<LinkErrorNotifier> linkErrors;
};
