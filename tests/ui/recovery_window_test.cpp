// The window's side of a batch cut short: the start-up question, which names the folder and the command and
// carries out the answer into the command's page log, and the folder list's context menu that gives ".temp"
// names back when no journal is left.
#include "commands/numbering.h"
#include "commands/recovery.h"
#include "engine/batch_journal.h"
#include "tests/support/temp_folder.h"
#include "ui/main_window.h"
#include "ui/recovery_question.h"
#include "ui/working_folder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <vector>

using kalvisto::testing::TempFolder;

// RecoveryWindowTest drives askAboutCutBatches against a real TForm1 and against journals that
// cutNumbering writes into a temporary state folder. The dialogs are replaced by two functions:
// one stands in for the question and returns an answer, and one receives the text of any report.
// Each test then checks which names the folder holds, whether the journal folder or its files
// remain, and what the window's logs and pages show. The Escape test passes no asking function, so
// the real QMessageBox appears; a timer closes it from inside the dialog's own event loop. The
// last test calls the folder list's context-menu handler directly and triggers its give-back
// action.
class RecoveryWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startUpAsksAboutACutBatchAndCarriesOutTheAnswer();
    void anUnreadableJournalIsReportedAndSetAside();
    void escapeAndTheCloseButtonLeaveTheBatchForTheNextStart();
    void laterStillAsksTheOthersAndTheRecoveredCommandsPageIsShown();
    void contextMenuGivesTemporaryNamesBack();
};

namespace {

// A numbering of a, b, c cut between its phases: every file under its temporary name.
void cutNumbering(const TempFolder& folder, const std::string& journals, const char* journal = "batch-1-0")
{
    // Each entry lists the old path, the temporary path the file now holds, and the new path.
    // GiveBack leads back to the first and Finish on to the third.
    std::vector<kalvisto::BatchEntry> entries;
    for (const char* name : { "a", "b", "c" }) {
        // Only the ".temp" files exist on disk, each holding its own old name as content.
        folder.write(std::string(name) + ".temp", name);
        entries.push_back(
            { folder.at(name), folder.at(std::string(name) + ".temp"), folder.at(std::string("1-") + name) });
    }
    // The question shown later must contain this description, as checked in the start-up test.
    const kalvisto::JournalTitle title { kalvisto::CommandKind::Numbering, folder.path(),
        kalvisto::describeNumbering("1-a", 3) };
    std::filesystem::create_directories(journals);
    // The file holds a start record and then a phase-one-over record, so it reads as a batch cut
    // between its phases. It is written in binary mode so the bytes stay as encoded.
    std::ofstream(journals + "/" + journal + ".journal", std::ios::binary) << kalvisto::encodeJournalStart(
        title, kalvisto::EntryListBatch(entries)) << kalvisto::encodeJournalPhaseOneOver(3, 3, { { 0, 3 } });
}

} // namespace

void RecoveryWindowTest::startUpAsksAboutACutBatchAndCarriesOutTheAnswer()
{
    // Each answer gets a fresh folder, state folder and window, so every answer meets the same cut
    // batch.
    for (const auto answer : { kalvisto::RecoveryAnswer::Later, kalvisto::RecoveryAnswer::GiveBack,
             kalvisto::RecoveryAnswer::Finish }) {
        const TempFolder folder;
        const TempFolder state;
        const std::string journals = state.at("kalvisto");
        cutNumbering(folder, journals);
        kalvisto::TForm1 window;
        std::vector<QString> asked;
        kalvisto::askAboutCutBatches(
            window, journals,
            [&](QWidget*, const QString& text) {
                asked.push_back(text);
                return answer;
            },
            [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); });
        QCOMPARE(asked.size(), std::size_t { 1 });
        QVERIFY(asked[0].contains(QString::fromStdString(folder.path())));
        QVERIFY(asked[0].contains(QStringLiteral("Numéroter la source : 3 fichiers, à partir de « 1-a »")));
        // Later keeps the ".temp" names, GiveBack restores a, b, c, and Finish gives 1-a, 1-b,
        // 1-c.
        const std::set<std::string> expected = answer == kalvisto::RecoveryAnswer::Later
            ? std::set<std::string> { "a.temp", "b.temp", "c.temp" }
            : answer == kalvisto::RecoveryAnswer::GiveBack ? std::set<std::string> { "a", "b", "c" }
                                                           : std::set<std::string> { "1-a", "1-b", "1-c" };
        QCOMPARE(folder.names(), expected);
        // Nothing failed, so the page's log got no line; asked later, the journal waits for the next start.
        QCOMPARE(window.MemoNumeroteMessages->toPlainText(), QString());
        // After a real answer the journal folder itself is gone; only Later leaves it in place.
        QCOMPARE(std::filesystem::exists(journals), answer == kalvisto::RecoveryAnswer::Later);
    }
}

void RecoveryWindowTest::anUnreadableJournalIsReportedAndSetAside()
{
    const TempFolder state;
    const std::string journals = state.at("kalvisto");
    std::filesystem::create_directories(journals);
    // Text that cannot decode as a journal.
    std::ofstream(journals + "/batch-7-0.journal") << "not a journal";
    kalvisto::TForm1 window;
    std::vector<QString> told;
    kalvisto::askAboutCutBatches(
        window, journals, [](QWidget*, const QString&) { return kalvisto::RecoveryAnswer::Finish; },
        [&](QWidget*, const QString& text) { told.push_back(text); });
    QCOMPARE(told.size(), std::size_t { 1 });
    // The report ends with the new path: the journal is renamed with ".illisible" added, so later
    // starts do not read it again.
    QVERIFY(told[0].endsWith(QString::fromStdString(journals + "/batch-7-0.journal.illisible")));
    QVERIFY(std::filesystem::exists(journals + "/batch-7-0.journal.illisible"));
}

// The real question, dismissed by Escape and by its close button: nothing renamed, the journal kept.
void RecoveryWindowTest::escapeAndTheCloseButtonLeaveTheBatchForTheNextStart()
{
    for (const bool escape : { true, false }) {
        const TempFolder folder;
        const TempFolder state;
        const std::string journals = state.at("kalvisto");
        cutNumbering(folder, journals);
        kalvisto::TForm1 window;
        window.show();
        bool dismissed = false;
        // askAboutCutBatches blocks inside the dialog's modal loop, and the timer still fires
        // there, checking every 10 ms whether the box is up.
        QTimer dismissing;
        dismissing.setInterval(10);
        QObject::connect(&dismissing, &QTimer::timeout, &window, [&dismissing, &dismissed, escape] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopping first keeps a later tick from acting on another modal widget.
            dismissing.stop();
            dismissed = true;
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        dismissing.start();
        kalvisto::askAboutCutBatches(
            window, journals, {}, [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); });
        QVERIFY(dismissed);
        QCOMPARE(folder.names(), (std::set<std::string> { "a.temp", "b.temp", "c.temp" }));
        QVERIFY(std::filesystem::exists(journals + "/batch-1-0.journal"));
    }
}

void RecoveryWindowTest::laterStillAsksTheOthersAndTheRecoveredCommandsPageIsShown()
{
    const TempFolder first;
    const TempFolder second;
    const TempFolder state;
    const std::string journals = state.at("kalvisto");
    cutNumbering(first, journals, "batch-1-0");
    cutNumbering(second, journals, "batch-2-0");
    kalvisto::TForm1 window;
    // The window starts on "Renomme", so the checks at the end show that it switched to the
    // numbering page.
    kalvisto::showPage(window.NotebookOnglets, QStringLiteral("Renomme"));
    int asked = 0;
    kalvisto::askAboutCutBatches(
        window, journals,
        [&asked](QWidget*, const QString&) {
            // The first journal is answered Later and the second GiveBack; a Later answer does not
            // stop the loop from asking about the rest.
            return ++asked == 1 ? kalvisto::RecoveryAnswer::Later : kalvisto::RecoveryAnswer::GiveBack;
        },
        [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); });
    QCOMPARE(asked, 2);
    QCOMPARE(first.names(), (std::set<std::string> { "a.temp", "b.temp", "c.temp" }));
    QCOMPARE(second.names(), (std::set<std::string> { "a", "b", "c" }));
    QCOMPARE(kalvisto::activePage(window.NotebookOnglets), QStringLiteral("Numérote"));
    QCOMPARE(kalvisto::activePage(window.NotebookNumerote), QStringLiteral("Messages"));
}

void RecoveryWindowTest::contextMenuGivesTemporaryNamesBack()
{
    const TempFolder folder;
    folder.write("a.jpg");
    kalvisto::TForm1 window;
    window.show();
    QString chosen = QString::fromStdString(folder.path());
    window.DirectoryEdit1AcceptDirectory(&window, chosen);
    // No ".temp" name: below the entries no menu; over one, only the selection of its type.
    const QPoint belowTheEntries(5, window.FileListBox1->viewport()->height() - 5);
    window.FileListBox1ContextPopup(window.FileListBox1, belowTheEntries);
    QVERIFY(!window.PopupFileListBox1->isVisible());
    window.FileListBox1ContextPopup(window.FileListBox1, QPoint(5, 5));
    QVERIFY(window.PopupFileListBox1->isVisible());
    QVERIFY(!window.MenuItemRendreTemp->isVisible());
    window.PopupFileListBox1->hide();

    // "a.jpg" already exists, so "a.jpg.temp" must keep its name, while "b.jpg.temp" can become
    // "b.jpg".
    folder.write("b.jpg.temp", "b");
    folder.write("a.jpg.temp", "other a");
    // The list changes only when refreshed, so the new files would otherwise be missing from it.
    window.FileListBox1->refresh();
    window.FileListBox1ContextPopup(window.FileListBox1, QPoint(5, 5));
    QVERIFY(window.PopupFileListBox1->isVisible());
    QCOMPARE(window.MenuItemRendreTemp->text(), QStringLiteral("Rendre leur nom aux fichiers .temp"));
    window.PopupFileListBox1->hide();
    // The action does its work without the menu being open.
    window.MenuItemRendreTemp->trigger();
    QCOMPARE(folder.names(), (std::set<std::string> { "a.jpg", "a.jpg.temp", "b.jpg" }));
    QCOMPARE(window.MemoRenommeMessages->toPlainText(),
        QStringLiteral("1 fichier garde son nom .temp, le nom sans .temp étant pris : « a.jpg.temp »\n"));
    QCOMPARE(window.FileListBox1->names(), (std::vector<std::string> { "a.jpg", "a.jpg.temp", "b.jpg" }));
}

QTEST_MAIN(RecoveryWindowTest)

#include "recovery_window_test.moc"
