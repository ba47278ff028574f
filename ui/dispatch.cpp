// The error dialog behind the dispatch guard.
#include "ui/dispatch.h"

#include "ui/shown_text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <cstdlib>

namespace kalvisto {

namespace {

// Process-wide like the event loop it stands in for: every window reaches the same dialog.
ErrorDialogAnswer answerInstead;
bool dialogShown = false;

ErrorAnswer askTheUser(QWidget* window, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok | QMessageBox::Cancel, window);
    // A message names files, and a file name may look like markup: it is shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    // The text names its buttons in English; Qt's translations would rename them in the user's language.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    return box.exec() == QMessageBox::Ok ? ErrorAnswer::Ok : ErrorAnswer::Cancel;
}

} // namespace

void setErrorDialogAnswer(ErrorDialogAnswer answer)
{
    answerInstead = std::move(answer);
}

QString errorDialogCaption()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString errorDialogText(std::string_view message)
{
    // A message may name a file whose name is not UTF-8: it is shown the way the lists show that name.
    QString text = shownText(message);
    if (!text.endsWith(QLatin1Char('.')))
        text.append(QLatin1Char('.'));
    text.append(
        QLatin1String("\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program."));
    return text;
}

void reportEscapedException(QWidget* window, std::string_view message)
{
    // The program is already asking the user about an earlier exception: the state can no longer be
    // trusted, so it ends without a second question.
    if (dialogShown)
        std::_Exit(0);
    dialogShown = true;
    const QString caption = errorDialogCaption();
    const QString text = errorDialogText(message);
    const ErrorAnswer answer
        = answerInstead ? answerInstead(caption, text) : askTheUser(window, caption, text);
    dialogShown = false;
    // Cancel, or the dialog closed: the program ends here, with nothing of ours left to save.
    if (answer != ErrorAnswer::Ok)
        std::_Exit(0);
}

} // namespace kalvisto
