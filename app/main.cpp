#include <QApplication>

#include "app/Application.h"
#include "app/ApplicationContext.h"

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DriveDesk"));
    Application application(ApplicationContext::Instance());
    if (!application.Start(Application::DefaultOptions(QApplication::arguments()))) return 0;
    application.Run();
    application.Shutdown();
    return 0;
}
