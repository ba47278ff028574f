// The error dialog behind the dispatch guard: its caption and text, OK that lets the window go on, and the
// answers that end the program at once (in a child process, run with --child <how>).
#include "tests/support/temp_folder.h"
#include "tests/ui/window_driver.h"
#include "ui/dispatch.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using kalvisto::ErrorAnswer;
using kalvisto::TForm1;
using kalvisto::testing::TempFolder;
using namespace kalvisto::testing;

namespace {

const QString kButtonLines
    = QStringLiteral("\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");

// Runs act on the error dialog as soon as it is up.
void whenTheDialogIsUp(std::function<void(QMessageBox*)> act)
{
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible())
            act(box);
        else
            whenTheDialogIsUp(std::move(act));
    });
}

// Answers the dialog with the button of that role, after noting its caption, text and buttons.
void answerTheDialogWith(QMessageBox::StandardButton answer, QStringList* seen)
{
    whenTheDialogIsUp([answer, seen](QMessageBox* box) {
        if (seen)
            *seen << box->windowTitle() << box->text() << QString::number(int(box->standardButtons()))
                  << QString::number(int(box->textFormat()));
        box->button(answer)->click();
    });
}

} // namespace

class ErrorDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionAndText_data();
    void captionAndText();
    void okLeavesTheWindowAsTheHandlerLeftIt();
    void theRealDialogAnsweredOk();
    void anythingButOkEndsTheProgram_data();
    void anythingButOkEndsTheProgram();
};

void ErrorDialogTest::captionAndText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no full stop") << QByteArray("boom") << QStringLiteral("boom.");
    QTest::newRow("full stop") << QByteArray("C'est déjà fini.") << QStringLiteral("C'est déjà fini.");
    QTest::newRow("blank at the end") << QByteArray("fini. ") << QStringLiteral("fini. .");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral(".");
    QTest::newRow("two lines") << QByteArray("one\ntwo") << QStringLiteral("one\ntwo.");
    // A file name that is not UTF-8 stays legible, byte for byte.
    QTest::newRow("not UTF-8") << QByteArray("Unable to open file \"/tmp/caf\xe9.jpg\"")
                               << QStringLiteral("Unable to open file \"/tmp/café.jpg\".");
}

void ErrorDialogTest::captionAndText()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, shown);
    AnswerErrorsOk errors;
    QWidget window;
    const std::string what = message.toStdString();
    kalvisto::guard(&window, [&what] { throw std::runtime_error(what); });
    QCOMPARE(errors.texts, QStringList { shown + kButtonLines });
    // The executable's own name, without folder and extension.
    QCOMPARE(errors.captions, QStringList { QStringLiteral("error_dialog_test") });
    QCOMPARE(kalvisto::errorDialogText(what), shown + kButtonLines);
}

void ErrorDialogTest::okLeavesTheWindowAsTheHandlerLeftIt()
{
    AnswerErrorsOk errors;
    TForm1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // What the handler did before the exception stays done; the rest is abandoned.
    bool rest = false;
    kalvisto::guard(&window, [&window, &rest] {
        window.MenuItemRenommeClick();
        if (window.isVisible())
            throw 42;
        rest = true;
    });
    QVERIFY(!rest);
    QCOMPARE(kalvisto::activePage(window.NotebookOnglets), QStringLiteral("Renomme"));
    QCOMPARE(errors.texts, QStringList { QStringLiteral("Unknown exception.") + kButtonLines });

    // A preview that cannot decode its file: through the guard of the list's notification.
    TempFolder folder;
    folder.write("x.jpg", "Ceci n'est pas une image.");
    folder.write("y.txt", "texte");
    acceptFolder(window, folder.path());
    clickRow(window.FileListBox1, "x.jpg");
    QCOMPARE(errors.texts.size(), 2);
    QVERIFY2(errors.texts[1].endsWith(QStringLiteral(".") + kButtonLines), qPrintable(errors.texts[1]));

    // After OK the window answers as before.
    clickRow(window.FileListBox1, "y.txt");
    clickMenuBar(window.MainMenu1, window.MenuItemNumerote);
    click(window.ButtonAjouterSelection);
    QCOMPARE(shownNames(window.FileListBoxSelection), QStringList { "y.txt" });
    clickMenuBar(window.MainMenu1, window.MenuItemRenomme);
    click(window.ButtonRenommer);
    // The two blocks of the number without a file, and the line that counts it.
    QCOMPARE(logLines(window.MemoRenommeMessages).size(), 7);
    QCOMPARE(errors.texts.size(), 2);
}

void ErrorDialogTest::theRealDialogAnsweredOk()
{
    TForm1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList seen;
    answerTheDialogWith(QMessageBox::Ok, &seen);
    // A file name may look like markup: the dialog shows it as it is.
    kalvisto::guard(
        &window, [] { throw std::runtime_error("Unable to open file \"/photos/<b>fête</b>.jpg\""); });
    QCOMPARE(seen,
        (QStringList { QStringLiteral("error_dialog_test"),
            QStringLiteral("Unable to open file \"/photos/<b>fête</b>.jpg\".") + kButtonLines,
            QString::number(int(QMessageBox::Ok | QMessageBox::Cancel)),
            QString::number(int(Qt::PlainText)) }));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(window.isVisible());
}

void ErrorDialogTest::anythingButOkEndsTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("Cancel") << QStringLiteral("cancel") << QByteArray("before\n");
    QTest::newRow("Escape closes the dialog") << QStringLiteral("escape") << QByteArray("before\n");
    QTest::newRow("answer replaced by Cancel") << QStringLiteral("replaced") << QByteArray("before\n");
    // A second exception while the dialog is up: no second dialog.
    QTest::newRow("exception during the dialog")
        << QStringLiteral("again") << QByteArray("before\ndialog up\n");
}

void ErrorDialogTest::anythingButOkEndsTheProgram()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, output);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), how });
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), output);
}

namespace {

// The child: a window, an exception escaping a handler, and the answer how. It must end inside the guard;
// getting past it is a failure (exit code 3).
int runChild(const char* how)
{
    TForm1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 4;
    if (std::strcmp(how, "replaced") == 0) {
        kalvisto::setErrorDialogAnswer([](const QString&, const QString&) { return ErrorAnswer::Cancel; });
    } else if (std::strcmp(how, "cancel") == 0) {
        answerTheDialogWith(QMessageBox::Cancel, nullptr);
    } else if (std::strcmp(how, "escape") == 0) {
        whenTheDialogIsUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    } else if (std::strcmp(how, "again") == 0) {
        whenTheDialogIsUp([&window](QMessageBox*) {
            std::printf("dialog up\n");
            std::fflush(stdout);
            kalvisto::guard(&window, [] { throw std::runtime_error("encore"); });
            std::printf("second dialog\n");
            std::fflush(stdout);
        });
    } else {
        return 5;
    }
    // Ends the child if nothing answered the dialog.
    QTimer::singleShot(20000, [] { std::_Exit(6); });
    std::printf("before\n");
    std::fflush(stdout);
    kalvisto::guard(&window, [] { throw std::runtime_error("Erreur de lecture"); });
    std::printf("after\n");
    return 3;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2]);
    ErrorDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "error_dialog_test.moc"
