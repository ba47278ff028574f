// The one question start-up ever asks: a batch was cut short (a kill, a logout, a power cut) and its journal
// is still there. Asked before the window takes input, it names the folder and the command and offers to
// finish the batch or to give the old names back; the answer is carried out through the engine, with the
// failure blocks in the command's page log. A journal that cannot be read is reported, and left set aside.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace kalvisto {

class TForm1;

enum class RecoveryAnswer { Finish, GiveBack, Later };

// The modal dialogs, replaceable so that tests never open one. ask gets the question's text; tell a report.
using RecoveryAsk = std::function<RecoveryAnswer(QWidget* parent, const QString& text)>;
using RecoveryTell = std::function<void(QWidget* parent, const QString& text)>;

// Looks in journals (the journal folder) for batches cut short, and asks about each. Closing the question
// (Escape, the close button) leaves that batch's journal where it is, for the next start, and goes on to ask
// about the others. An answer is carried out with the batches' progress dialog, into the Messages page of the
// command that wrote the journal, which the window then shows.
void askAboutCutBatches(
    TForm1& window, const std::string& journals, RecoveryAsk ask = {}, RecoveryTell tell = {});

} // namespace kalvisto
