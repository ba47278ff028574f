// What a batch shows the user: the message log over its text box, and the progress dialog of a long batch
// with its button "Interrompre".
#include "ui/batch_progress.h"
#include "ui/message_log_view.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <string>

using kalvisto::BatchPhase;
using kalvisto::BatchProgressDialog;
using kalvisto::MessageLogView;

namespace {

// The dialog of a batch of 10,000 entries reported at its start and at entry 4096 of phase one, shown by
// then; null when any of that went otherwise.
QProgressDialog* shownAtEntry4096(QWidget& window, BatchProgressDialog& progress)
{
    if (!progress.carryOn(BatchPhase::One, 0, 10000) || !progress.carryOn(BatchPhase::One, 4096, 10000))
        return nullptr;
    auto* dialog = window.findChild<QProgressDialog*>();
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

// A window on the screen with the progress of a batch of 10000 entries over it, its dialog shown at entry
// 4096 (null if it did not show).
struct ShownProgress {
    ShownProgress()
    {
        window.show();
        if (QTest::qWaitForWindowExposed(&window))
            dialog = shownAtEntry4096(window, progress);
    }

    QMainWindow window;
    BatchProgressDialog progress { &window, 0 };
    QProgressDialog* dialog = nullptr;
};

} // namespace

class BatchFeedbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyLineEndsWithALineBreak();
    void emptiedThenWritten();
    void handedOverOnlyWhenFlushed();
    void linesThatAreNotUtf8StayLegible();
    void progressStaysHiddenForAShortBatch();
    void interruptStopsPhaseOneOnly();
    void escapeAndCloseNeverUncoverTheWindow();
    void theProgramsStopReachesOnlyABatchUnderWay();
};

void BatchFeedbackTest::everyLineEndsWithALineBreak()
{
    QPlainTextEdit box;
    MessageLogView log(box);
    log.appendLine("*** Erreur: le fichier n'a pas pu être renommé. ");
    log.flush();
    QCOMPARE(box.toPlainText(), QStringLiteral("*** Erreur: le fichier n'a pas pu être renommé. \n"));
    log.appendLine("    Ancien nom    = /a/b");
    log.appendLine("");
    log.flush();
    QCOMPARE(box.toPlainText(),
        QStringLiteral("*** Erreur: le fichier n'a pas pu être renommé. \n    Ancien nom    = /a/b\n\n"));
    // Nothing gathered: the box keeps its text.
    log.flush();
    QCOMPARE(box.blockCount(), 4);
}

void BatchFeedbackTest::emptiedThenWritten()
{
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("old\n"));
    MessageLogView log(box);
    log.empty();
    log.flush();
    QCOMPARE(box.toPlainText(), QString());

    log.appendLine("gone");
    log.empty();
    log.appendLine("La source est vide.");
    log.flush();
    QCOMPARE(box.toPlainText(), QStringLiteral("La source est vide.\n"));
}

void BatchFeedbackTest::handedOverOnlyWhenFlushed()
{
    QPlainTextEdit box;
    MessageLogView log(box);
    {
        const MessageLogView::FlushOnExit flushing(log);
        log.empty();
        for (int line = 0; line < 1000; ++line)
            log.appendLine("ligne " + std::to_string(line));
        QCOMPARE(box.toPlainText(), QString());
    }
    QCOMPARE(box.blockCount(), 1001);
    QCOMPARE(box.document()->findBlockByNumber(999).text(), QStringLiteral("ligne 999"));
    QVERIFY(box.toPlainText().endsWith(QStringLiteral("ligne 999\n")));
}

void BatchFeedbackTest::linesThatAreNotUtf8StayLegible()
{
    QPlainTextEdit box;
    MessageLogView log(box);
    log.appendLine("    Ancien nom    = /photos/été.jpg");
    log.appendLine("    Ancien nom    = /photos/caf\xe9.jpg");
    log.flush();
    // The valid line keeps its accents; the other one is read byte by byte rather than losing its byte.
    QCOMPARE(box.toPlainText(),
        QStringLiteral("    Ancien nom    = /photos/été.jpg\n    Ancien nom    = /photos/café.jpg\n"));
}

void BatchFeedbackTest::progressStaysHiddenForAShortBatch()
{
    QMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    {
        BatchProgressDialog progress(&window);
        QVERIFY(progress.carryOn(BatchPhase::One, 0, 3));
        QVERIFY(progress.carryOn(BatchPhase::Two, 0, 3));
        auto* dialog = window.findChild<QProgressDialog*>();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!progress.interrupted());
    }
    QVERIFY(!window.findChild<QProgressDialog*>());
}

void BatchFeedbackTest::interruptStopsPhaseOneOnly()
{
    ShownProgress shown;
    BatchProgressDialog& progress = shown.progress;
    QProgressDialog* dialog = shown.dialog;
    QVERIFY(dialog);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->findChild<QLabel*>()->text(),
        QStringLiteral("Étape 1 sur 2 : noms temporaires\n4096 sur 10000"));
    auto* button = dialog->findChild<QPushButton*>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Interrompre"));

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!progress.carryOn(BatchPhase::One, 8192, 10000));
    QVERIFY(progress.interrupted());

    // Phase two, over what phase one attempted, cannot be stopped: no button, and a stop asked for is
    // ignored.
    QVERIFY(progress.carryOn(BatchPhase::Two, 0, 8192));
    QVERIFY(!dialog->findChild<QPushButton*>());
    QCOMPARE(
        dialog->findChild<QLabel*>()->text(), QStringLiteral("Étape 2 sur 2 : noms définitifs\n0 sur 8192"));
    dialog->cancel();
    QVERIFY(progress.carryOn(BatchPhase::Two, 4096, 8192));
}

void BatchFeedbackTest::escapeAndCloseNeverUncoverTheWindow()
{
    // In phase one, Escape asks for the stop, as the button does.
    {
        ShownProgress shown;
        QVERIFY(shown.dialog);
        QTest::keyClick(shown.dialog, Qt::Key_Escape);
        QVERIFY(!shown.progress.carryOn(BatchPhase::One, 8192, 10000));
        QVERIFY(shown.progress.interrupted());
    }

    // Once phase one is over, neither Escape nor the close box hides the dialog: the window would take
    // clicks in the middle of the batch.
    ShownProgress shown;
    BatchProgressDialog& progress = shown.progress;
    QProgressDialog* dialog = shown.dialog;
    QVERIFY(dialog);
    QVERIFY(progress.carryOn(BatchPhase::Two, 0, 10000));
    QVERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->close());
    QVERIFY(progress.carryOn(BatchPhase::Two, 4096, 10000));
    QVERIFY(dialog->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    QVERIFY(!progress.interrupted());
}

// The program's stop, as a signal that ends the session asks it: taken only while a batch's progress lives,
// it stops phase one and stays for the program's end, where "Interrompre" is over with its batch.
void BatchFeedbackTest::theProgramsStopReachesOnlyABatchUnderWay()
{
    using Why = kalvisto::StopRequest::Why;
    kalvisto::StopRequest stop;
    QVERIFY(!stop.requestWhileRunning(Why::SessionEnds));
    QVERIFY(!stop.requested());
    QWidget window;
    {
        BatchProgressDialog progress(&window, 0, 2, &stop);
        QVERIFY(progress.carryOn(BatchPhase::One, 0, 10));
        QVERIFY(!progress.carryOn(BatchPhase::One, 2, 10));
        QVERIFY(progress.carryOn(BatchPhase::Two, 0, 2));
        QCOMPARE(stop.why(), Why::Interrompre);
    }
    QVERIFY(!stop.requested());
    {
        BatchProgressDialog progress(&window, 0, std::nullopt, &stop);
        QVERIFY(progress.carryOn(BatchPhase::One, 0, 10));
        QVERIFY(stop.requestWhileRunning(Why::SessionEnds));
        QVERIFY(!progress.carryOn(BatchPhase::One, 1, 10));
        QVERIFY(progress.interrupted());
        QVERIFY(progress.carryOn(BatchPhase::Two, 0, 1));
    }
    QVERIFY(stop.endsProgram());
    QVERIFY(!stop.batchRunning());
}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    BatchFeedbackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "batch_feedback_test.moc"
