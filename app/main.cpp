// Kalvisto: one window, Form1, and the event loop until it is closed.
#include "app/desktop_integration.h"
#include "app/session_signals.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QString>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const kalvisto::RunOnlySettings settings;
    kalvisto::handleSessionEnd(application);
    // The desktop matches the window to its entry, and so to its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kalvisto"));
    QApplication::setWindowIcon(kalvisto::programIcon());
    const kalvisto::PlatformTranslation platformTexts(QLocale::system());
    kalvisto::TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
