// kestova: the disk-usage analyser's window.
//   kestova [FOLDER...]
#include <QApplication>

#include "shell/CKestovaApp.h"

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestova"));
    QApplication::setApplicationVersion(QStringLiteral("2.01"));
    QApplication::setDesktopFileName(QStringLiteral("kestova"));
    CKestovaApp app;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!app.InitInstance(arguments)) return 0;
    return QApplication::exec();
}
