// A batch run under its journal: a small file in the user's state folder, written and flushed before the
// first rename and removed once the batch has returned with none of its files under a temporary name, so
// that a batch cut short by a kill, a logout or a power cut can be finished or given back at the next start.
// Outside a batch nothing of it is on disk. Its bytes are engine/journal_format.h, its file
// engine/journal_file.h.
#pragma once

#include "engine/batch_rename.h"
#include "engine/journal_file.h"
#include "engine/journal_format.h"
#include "engine/journal_marks.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

// The line of the program's own, followed by the journals' folder, when a batch does not start because its
// journal cannot be written there.
inline constexpr std::string_view kNoJournalLine
    = "*** Rien n'a été renommé : le journal qui permet de reprendre un renommage interrompu n'a pas pu être "
      "écrit dans le dossier ";

// The line that tells, after a batch or a recovery, that its journal stays because files are still under
// their temporary names: the next start asks about it again.
inline constexpr std::string_view kJournalKeptLine
    = "*** Des fichiers restent sous un nom temporaire : le journal du renommage est gardé, la question sera "
      "posée de nouveau au prochain démarrage.";

// runBatch with its journal in journalFolder(): the entries and their marks (taken while the look is made)
// written and flushed before the first rename, phase one's end added when it comes, and the journal removed
// once runBatch has returned and no file is left under its temporary name (otherwise kJournalKeptLine, and
// the journal stays for the next start). Whatever unwinds the batch instead (a throw out of a progress,
// memory run out) leaves the journal on disk too. A journal that cannot be written stops the batch before it
// renames anything: the log gets kNoJournalLine with the folder, and the run says notStarted (and
// interrupted, with nothing reached).
BatchRun runJournalledBatch(const Batch& batch, MessageLog& log, BatchProgress& progress,
    EntryOutcomes outcomes, const JournalTitle& title);

} // namespace kalvisto
