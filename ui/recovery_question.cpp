// The start-up question about batches cut short.
#include "ui/recovery_question.h"

#include "commands/recovery.h"
#include "ui/main_window.h"
#include "ui/message_log_view.h"
#include "ui/shown_text.h"
#include "ui/texts.h"
#include "ui/working_folder.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

namespace kalvisto {

namespace {

RecoveryAnswer askWithDialog(QWidget* parent, const QString& text)
{
    QMessageBox box(
        QMessageBox::Question, shownText(texts::kRecoveryTitle), text, QMessageBox::NoButton, parent);
    QPushButton* finish = box.addButton(shownText(texts::kRecoveryFinish), QMessageBox::AcceptRole);
    QPushButton* giveBack = box.addButton(shownText(texts::kRecoveryGiveBack), QMessageBox::RejectRole);
    box.setDefaultButton(finish);
    box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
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
        tell(&window,
            shownText(texts::kJournalSetAside) + QFile::decodeName(QByteArray::fromStdString(aside)));
    for (UnfinishedBatch& batch : found.unfinished) {
        const JournalTitle& title = batch.content.title;
        const QString text = shownText(texts::kRecoveryIntro) + QStringLiteral("\n\n")
            + shownText(texts::kRecoveryFolder) + QFile::decodeName(QByteArray::fromStdString(title.folder))
            + QStringLiteral("\n") + shownText(texts::kRecoveryCommand) + shownText(title.description);
        const RecoveryAnswer answer = ask(&window, text);
        if (answer == RecoveryAnswer::Later)
            continue;
        const bool renomme = title.command == CommandKind::PatternRenaming;
        QPlainTextEdit* box = renomme ? window.MemoRenommeMessages : window.MemoNumeroteMessages;
        showPage(
            renomme ? window.NotebookRenommeAide : window.NotebookNumerote, shownText(texts::kPageMessages));
        MessageLogView log(*box);
        recoverAndForget(
            batch, answer == RecoveryAnswer::Finish ? RecoveryWay::Finish : RecoveryWay::GiveBack, log);
        log.flush();
    }
    window.FileListBox1->refresh();
}

} // namespace kalvisto
