// The bytes of a batch journal, and back: pure functions of values, no file and no system call, so that the
// reading can be fuzzed on its own. A journal is read as untrusted input: whatever its bytes, decoding
// allocates no more than they could hold and either gives a content that the rest of the program can act on
// or nothing.
#pragma once

#include "engine/batch_rename.h"
#include "engine/command_kinds.h"
#include "engine/file_system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

// What the start-up question names: the command, its folder, and a line that tells the user which batch it
// is.
struct JournalTitle {
    CommandKind command = CommandKind::PatternRenaming; // decides the failure blocks, also of its recovery
    std::string folder;
    std::string description;
};

// What tells an entry's file from any other file across a crash and a remount, taken before the first
// rename: its identity where the file system keeps identities across a remount, and its size and
// modification time everywhere (a rename changes neither).
struct EntryMarks {
    bool exists = false; // a file stood at the entry's current path
    bool identityKept = false; // identity stays the file's across a remount
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the units of FileStatus::modified
    bool operator==(const EntryMarks&) const = default;
};

// Everything a journal holds, read back.
struct JournalContent {
    JournalTitle title;
    std::vector<BatchEntry> entries;
    // One per entry; none in a journal whose record of them was lost (cut short at the journal's end).
    std::vector<EntryMarks> marks;
    // When the batch started, on the clock of the modification times: a file that the batch's own rename
    // made (an empty claim of a name) is no older.
    std::int64_t startedAt = 0;
    // Whether phase one was over (and phase two, or the giving back of a stop, under way) when the batch was
    // cut, as far as the journal got to say it: a power cut can lose this record, never invent it.
    bool phaseOneOver = false;
    // With phaseOneOver: the entries phase one attempted (from the first), how many of them phase two was to
    // finish (the others being given their names back) and, per entry, whether phase one moved its file.
    std::uint64_t reached = 0;
    std::uint64_t kept = 0;
    std::vector<bool> moved;
};

// The first bytes of a journal: its entries, then their marks (one per entry, or none), both on the disk
// before the first rename.
[[nodiscard]] std::string encodeJournalStart(const JournalTitle& title, const Batch& batch,
    const std::vector<EntryMarks>& marks = {}, std::int64_t startedAt = 0);
// Adds the record of the entries' marks (one per entry of the start record in bytes) to bytes, which hold the
// start record alone: what encodeJournalStart writes with the marks given, for marks taken after the entries
// were written.
void appendJournalMarks(std::string& bytes, const std::vector<EntryMarks>& marks, std::int64_t startedAt);
// The record added once phase one is over.
[[nodiscard]] std::string encodeJournalPhaseOneOver(
    std::uint64_t reached, std::uint64_t kept, const EntryRuns& moved);
// The content, or nothing when the journal is damaged. A last record cut short or torn by a power cut (its
// bytes not all written, or zeros where they should be) is dropped, and the journal is read without it; any
// other damage, anywhere, makes the whole journal unreadable.
[[nodiscard]] std::optional<JournalContent> decodeJournal(std::string_view bytes);

// Whether every path of the content lies inside its titled folder: the folder followed by a separator and
// names, none of them "." or "..". A journal that names a file elsewhere is not a journal this program wrote
// for that folder, and is never acted on.
[[nodiscard]] bool entriesInTitledFolder(const JournalContent& content);

} // namespace kalvisto
