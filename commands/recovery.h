// A batch cut short by a kill, a logout or a power cut, found through its journal at the next start: every
// file to its new name, or every file back to its old name, through the rename primitive. And without a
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
    JournalClaim claim;
    JournalContent content;
};

// What the start finds in the journal folder: the batches cut short (their processes gone) and the journals
// that could not be read, set aside under these paths (the journal's own path when even that failed).
struct StartUpJournals {
    std::vector<UnfinishedBatch> unfinished;
    std::vector<std::string> setAside;
};

[[nodiscard]] StartUpJournals findUnfinishedBatches(const std::string& folder);

enum class RecoveryWay { Finish, GiveBack };

// Where each file of the batch is, found on disk with what the journal tells of the phases, then brought to
// its final path (Finish) or to its current path (GiveBack). A file found under two of its names (a rename
// through link and unlink cut between its steps) keeps one of them, once the file system shows both are the
// same file. Each failed rename appends a block of the command's own kind: toward the temporary name the
// phase-one block, from it the phase-two block (engine/command_kinds.h). Entries the batch had not moved and
// was not to move are left as they are. The claim, when given, is told of each phase so that a recovery cut
// short is read right at the next start.
void recoverBatch(
    const JournalContent& content, RecoveryWay way, MessageLog& log, JournalClaim* claim = nullptr);

// recoverBatch, then the journal removed.
void recoverAndForget(UnfinishedBatch& batch, RecoveryWay way, MessageLog& log);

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
