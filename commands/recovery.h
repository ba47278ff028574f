// A batch cut short by a kill, a logout or a power cut, found through its journal at the next start: every
// file to its new name, or every file back to its old name, through the batch itself. And without a
// journal, the names ending in ".temp" that a folder still holds, given back where their old name is free.
#pragma once

#include "engine/batch_journal.h"
#include "engine/batch_rename.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

struct UnfinishedBatch {
    JournalFile journal;
    JournalContent content;
};

struct StartUpJournals {
    std::vector<UnfinishedBatch> unfinished;
    std::vector<std::string> setAside;
};

// What the start finds in the journal folder: the batches cut short (their processes gone) and the journals
// that could not be read or named files outside their folder, set aside under these paths (the journal's own
// path when even that failed). A journal whose batch left no file under a temporary name (it had ended, or
// renamed nothing yet) goes without a word: its files are at one naming already. One whose files are none of
// them to be seen (a card out of its reader, or mounted at another path) stays without a word, for a start
// that sees them.
[[nodiscard]] StartUpJournals findUnfinishedBatches(const std::string& folder);

enum class RecoveryWay { Finish, GiveBack };

// Where each file of the batch is, then every file brought to its final path (Finish) or to its current path
// (GiveBack) through the batch itself (engine/batch_rename.h): its look first, so that an entry that cannot
// reach its name is left where it is and a refused rename gets the file's name back. A file is moved only
// when it is the entry's file by the journal's marks (its identity where kept, its size and modification
// time), under whichever of its names it stands; an empty claim that a rename left, a foreign ".temp" file
// and another entry's file are never taken for it (claims are removed). Where the marks cannot tell two
// entries' files apart, the names each could bear decide, and then what the journal tells of the phases.
// Each failed rename appends a block of the command's own kind, and each file that stays under its temporary
// name (its names out of reach) a line starting with kStrandedLine. Returns whether no file of the batch is
// left under its temporary name.
bool recoverBatch(
    const JournalContent& content, RecoveryWay way, MessageLog& log, BatchProgress& progress = noProgress());

// The line, followed by the batch's folder and kOutOfSightLineEnd, that tells that the recovery renamed
// nothing because none of the batch's files is to be seen any more, and that the journal stays.
inline constexpr std::string_view kOutOfSightLine
    = "*** Rien n'a été renommé : aucun fichier du renommage interrompu n'a été trouvé dans le dossier ";
inline constexpr std::string_view kOutOfSightLineEnd = ". Le journal est gardé pour le prochain démarrage.";

// recoverBatch, then the journal removed; or, where files are still under their temporary names, the journal
// kept for the next start with kJournalKeptLine in the log. Where none of the batch's files is found under
// any of its names any more (a card pulled since the question), nothing is renamed and the journal is kept,
// with kOutOfSightLine in the log.
void recoverAndForget(
    UnfinishedBatch& batch, RecoveryWay way, MessageLog& log, BatchProgress& progress = noProgress());

// Without a journal: every name of folder (given as listed) ending in ".temp" whose name without it is free
// takes that name. Returns how many kept their ".temp" name because the other was taken (or the rename
// failed); renamed tells how many took it.
struct TemporaryNamesGivenBack {
    std::uint64_t renamed = 0;
    std::vector<std::string> left;
};
[[nodiscard]] TemporaryNamesGivenBack giveBackTemporaryNames(
    const std::string& folder, const std::vector<std::string>& names);
[[nodiscard]] bool holdsTemporaryNames(const std::vector<std::string>& names);
// The one line that reports the names left.
[[nodiscard]] std::string temporaryNamesLeftLine(const std::vector<std::string>& left);

} // namespace kalvisto
