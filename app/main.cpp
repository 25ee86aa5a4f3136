/*
 * Process entry point: a lone --version prints the version and exits, while any other start builds
 * the Qt application and returns the result of Application's Main as the exit code.
 */
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "DriveDeskVersion.h"

#include "app/Application.h"
#include "app/ApplicationContext.h"

int main(int argc, char** argv) {
    // Answered before the toolkit starts, so it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("drivedesk %s\n", kDriveDeskVersion);
        return 0;
    }
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DriveDesk"));
    Application application(ApplicationContext::Instance());
    return application.Main(Application::DefaultOptions(QApplication::arguments()));
}
