// The start-up question about batches cut short.
#include "ui/recovery_question.h"

#include "commands/recovery.h"
#include "ui/batch_progress.h"
#include "ui/main_window.h"
#include "ui/message_log_view.h"
#include "ui/shown_text.h"
#include "ui/texts.h"
#include "ui/working_folder.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

namespace kalvisto {

namespace {

// The question, whose Escape key and close button leave the batch for the next start. Left to itself, a
// message box gives the escape role to its one reject-role button, "Rendre les anciens noms", so that Escape
// or the close button would give every name back.
class RecoveryBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Past the message box's own handling, which would take the close for a click of its escape button.
        QDialog::closeEvent(event); // NOLINT(bugprone-parent-virtual-call): on purpose, see above
    }
};

RecoveryAnswer askWithDialog(QWidget* parent, const QString& text)
{
    RecoveryBox box(
        QMessageBox::Question, shownText(texts::kRecoveryTitle), text, QMessageBox::NoButton, parent);
    QPushButton* finish = box.addButton(shownText(texts::kRecoveryFinish), QMessageBox::AcceptRole);
    QPushButton* giveBack = box.addButton(shownText(texts::kRecoveryGiveBack), QMessageBox::RejectRole);
    box.setDefaultButton(finish);
    box.exec();
    if (box.clickedButton() == finish)
        return RecoveryAnswer::Finish;
    if (box.clickedButton() == giveBack)
        return RecoveryAnswer::GiveBack;
    return RecoveryAnswer::Later;
}

void tellWithDialog(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, shownText(texts::kRecoveryTitle), text);
}

} // namespace

void askAboutCutBatches(TForm1& window, const std::string& journals, RecoveryAsk ask, RecoveryTell tell)
{
    if (!ask)
        ask = askWithDialog;
    if (!tell)
        tell = tellWithDialog;
    StartUpJournals found = findUnfinishedBatches(journals);
    for (const std::string& aside : found.setAside)
        tell(&window, shownText(texts::kJournalSetAside) + shownPath(aside));
    for (UnfinishedBatch& batch : found.unfinished) {
        const JournalTitle& title = batch.content.title;
        const QString text = shownText(texts::kRecoveryIntro) + QStringLiteral("\n\n")
            + shownText(texts::kRecoveryFolder) + shownPath(title.folder) + QStringLiteral("\n")
            + shownText(texts::kRecoveryCommand) + shownText(title.description);
        const RecoveryAnswer answer = ask(&window, text);
        if (answer == RecoveryAnswer::Later)
            continue;
        // The report goes to the Messages page of the command that wrote the journal, and that is the page
        // shown.
        const bool renomme = title.command == CommandKind::PatternRenaming;
        QPlainTextEdit* box = renomme ? window.MemoRenommeMessages : window.MemoNumeroteMessages;
        showPage(window.NotebookOnglets, shownText(renomme ? texts::kPageRenomme : texts::kPageNumerote));
        showPage(
            renomme ? window.NotebookRenommeAide : window.NotebookNumerote, shownText(texts::kPageMessages));
        MessageLogView log(*box);
        // A recovery of thousands of files on a slow card takes minutes: it shows the batches' progress.
        BatchProgressDialog progress(&window);
        recoverAndForget(batch,
            answer == RecoveryAnswer::Finish ? RecoveryWay::Finish : RecoveryWay::GiveBack, log, progress);
        log.flush();
    }
    window.FileListBox1->refresh();
}

} // namespace kalvisto
