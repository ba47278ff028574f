// Kalvisto: one window, Form1, and the event loop until it is closed.
#include "app/desktop_integration.h"
#include "app/session_signals.h"
#include "engine/batch_journal.h"
#include "ui/main_window.h"
#include "ui/recovery_question.h"

#include <QIcon>
#include <QLocale>
#include <QString>

int main(int argc, char* argv[])
{
    kalvisto::Program application(argc, argv);
    const kalvisto::RunOnlySettings settings;
    // The desktop matches the window to its entry, and so to its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kalvisto"));
    QApplication::setWindowIcon(kalvisto::programIcon());
    const kalvisto::PlatformTranslation platformTexts(QLocale::system());
    kalvisto::TForm1 Form1(application.batchProgress());
    Form1.show();
    // Modal over the window, before its first event: the window takes no input until it is answered.
    kalvisto::askAboutCutBatches(Form1, kalvisto::journalFolder());
    return application.run();
}
