#include <QApplication>

#include "app/Application.h"
#include "app/ApplicationContext.h"

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DriveDesk"));
    Application application(ApplicationContext::Instance());
    return application.Main(Application::DefaultOptions(QApplication::arguments()));
}
