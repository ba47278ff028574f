// "Défaire" by the files themselves: a command keeps, for each file it renamed, what the file is (its
// identity) with the name it had and the name it left it under, and the undo gives each of those files its
// old name wherever it is now in the folder, found by one listing of the folder. A name alone would follow
// whatever file bears it now: after the other page or another program renamed the command's files, that is
// another photo.
#pragma once

#include "engine/batch_journal.h"
#include "engine/batch_rename.h"
#include "engine/command_kinds.h"
#include "engine/file_system.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvisto {

// One file a command renamed: its identity, the name it had and the name the command left it under, both
// names within the command's folder.
struct RenamedFile {
    FileIdentity identity;
    std::string oldName;
    std::string newName;
    bool operator==(const RenamedFile&) const = default;
};

// The files a batch run in folder renamed: the entries that reached their final path (the run kept each
// entry's outcome), each with the identity of the file now under that path, taken from one listing of the
// folder where the listing gives it, from the file itself otherwise.
[[nodiscard]] std::vector<RenamedFile> renamedFiles(
    const std::string& folder, const Batch& batch, const BatchRun& run);

// Where the temporary name of a file given back lies, as in the page's own batches: beside the name it has
// now (page "Numérote"), or beside the name it takes back (page "Renomme").
enum class TemporaryBeside : std::uint8_t { PresentName, OldName };

// How the undo runs: its page's temporary names, and the command kind whose failure blocks its journal and
// its log show.
struct UndoKind {
    TemporaryBeside temporary;
    CommandKind command;
};

inline constexpr UndoKind kNumberingUndo { TemporaryBeside::PresentName, CommandKind::NumberingUndo };
inline constexpr UndoKind kPatternUndo { TemporaryBeside::OldName, CommandKind::PatternRenaming };

// What an undo will do with each of its files, as the folder stands now: the plan, which renames nothing.
struct UndoPlan {
    enum class State : std::uint8_t {
        Gone, // not in the folder any more
        NotWhereLeft, // on a file system without stable identities, not under the name the command left
        AtOldName, // under its old name already
        Moving, // to be given its old name
        Taken, // its old name belongs to a file that does not move, or waits on such a file
    };
    std::vector<State> states; // per file
    std::vector<std::string> present; // per file found: the name it has now within the folder
    std::vector<std::size_t> moving; // the files to rename, in their order
    std::uint64_t gone = 0;
    std::uint64_t taken = 0;
    std::uint64_t notWhereLeft = 0;
};

// Finds each of files in folder: one listing of it, and a look at a file itself only where the listing
// gives no identity.
[[nodiscard]] UndoPlan planUndo(const std::string& folder, const std::vector<RenamedFile>& files);

// The renames of a plan: each moving file from its present name to its old name, its temporary name beside
// the one or the other.
class UndoBatch final : public Batch {
public:
    UndoBatch(const std::string& folder, const std::vector<RenamedFile>& files, const UndoPlan& plan,
        TemporaryBeside beside);
    [[nodiscard]] std::uint64_t size() const override { return plan_.moving.size(); }
    void entryAt(std::uint64_t index, BatchEntry& entry) const override;

private:
    const std::string& folder_;
    const std::vector<RenamedFile>& files_;
    const UndoPlan& plan_;
    TemporaryBeside beside_;
};

// The line of the program's own that counts the files left as they were, gone or whose old name belongs to
// another file; and the line said once where identities are not stable. Each starts with "*** ".
[[nodiscard]] std::string leftAsTheyWereLine(std::uint64_t gone, std::uint64_t taken);
[[nodiscard]] std::string notWhereLeftLine(std::uint64_t count);

struct UndoRun {
    BatchRun run;
    // The files under their old names now, renamed by this undo or found so, each as the rename from its old
    // name to the name the command had given it, so that a "Défaire" of the undo goes back to the command's
    // new names: the two namings alternate.
    std::vector<RenamedFile> givenBack;
    // The files left as they were, as they were given: gone from the folder, whose old name another file
    // holds, not found where the command left them on a file system without stable identities, refused
    // by the file system, or beyond a stop.
    std::vector<RenamedFile> left;
};

// Gives files (renamed by a command in folder) their old names, wherever each is now in folder, through the
// batch of the page's kind, into log. Where the file system keeps the identity of a file (FolderFacts'
// IdentityLife::Stable), a file is followed by its identity; elsewhere a file is renamed only where its name
// and its identity are those the command left. A file whose old name another file holds keeps its name, and
// so does every file waiting on it. After the batch's lines, one line counts the files gone and those whose
// old name belongs to another file, and on a file system without stable identities one more line tells of
// the files not where the command left them.
[[nodiscard]] UndoRun giveBackOldNames(const std::string& folder, const std::vector<RenamedFile>& files,
    const UndoKind& kind, MessageLog& log, BatchProgress& progress = noProgress());

} // namespace kalvisto
