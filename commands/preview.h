// What a press of "Numéroter la source" or "Renommer" would do, worked out before the press: each entry's
// current and new name, whether it moves and if not why, from the plan of the batch the button would run.
// It reads the fields, the source and what a PathFacts tells of the folders (the window gives the listings
// it read once), and renames and writes nothing.
#pragma once

#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "engine/batch_plan.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

class PathFacts;

// What becomes of one entry.
enum class EntryMark : std::uint8_t {
    Moves,
    NameTaken, // by a file outside the batch, or a folder
    WaitsOnStaying, // its new name is the current name of a file that stays
    FolderMissing,
    OtherFileSystem,
    NameTooLong,
    TemporaryTaken, // its own phase one fails: another file holds its temporary name
    Twice, // its file is an earlier entry's, which moves it first
    NoFile, // no file bears its current name; on page "Renomme", a number of the range with no file
};
inline constexpr std::size_t kEntryMarks = 9;

// A field whose text the command would refuse, with the message the command gives for it.
enum class PreviewField : std::uint8_t {
    WorkingFolder,
    Source, // the source list is empty
    LENRValIni,
    EditValIni1,
    EditValFin1,
    EditValIni2,
};

struct PreviewRefusal {
    PreviewField field;
    std::string message;
};

class Preview {
public:
    Preview();
    ~Preview();
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    // The fields the command would refuse, in the order of its checks; no entries when there are any.
    std::vector<PreviewRefusal> refusals;
    // Per entry, in batch order.
    std::vector<EntryMark> marks;
    // Entries per mark.
    std::array<std::uint64_t, kEntryMarks> counts {};
    // Entries in the source list (page "Numérote"), whatever the fields hold.
    std::uint64_t sourceCount = 0;
    bool numbering = false;
    BatchPlan plan;

    [[nodiscard]] std::uint64_t size() const { return marks.size(); }
    // The current and the new name of entry index, relative to the working folder.
    void namesAt(std::uint64_t index, std::string& current, std::string& next) const;
    // For a mark that names something: the file, folder or entry it names (relative to the working folder).
    [[nodiscard]] std::string causeAt(std::uint64_t index) const;

    struct State;
    std::unique_ptr<State> state;
};

// What the previews of one command keep from one to the next: what depends only on the files the command
// would rename (the current names' half of the plan, the numbering's files and their companions), worked
// out again only once those change, so that a keystroke in a new name costs only the new names. Always used
// with the same facts: other facts, another memo.
class PreviewMemo {
public:
    PreviewMemo();
    ~PreviewMemo();
    PreviewMemo(PreviewMemo&&) noexcept;
    PreviewMemo& operator=(PreviewMemo&&) noexcept;

    struct Kept;
    std::unique_ptr<Kept> kept;
};

// What "Numéroter la source" would do with fields over source, in the folders facts tells of; with the
// folder's names, each entry followed by the companions it brings (planNumbering). A source or names that
// change come as other vectors: the memo knows them by their address.
[[nodiscard]] std::shared_ptr<const Preview> previewNumerote(const NumeroteFields& fields,
    std::shared_ptr<const std::vector<std::string>> source,
    const std::shared_ptr<const std::vector<std::string>>& companionsFrom, PathFacts& facts,
    PreviewMemo& memo);
[[nodiscard]] std::shared_ptr<const Preview> previewNumerote(const NumeroteFields& fields,
    std::shared_ptr<const std::vector<std::string>> source,
    const std::shared_ptr<const std::vector<std::string>>& companionsFrom, PathFacts& facts);

// What "Renommer" would do with fields, in the folders facts tells of.
[[nodiscard]] std::shared_ptr<const Preview> previewRenommer(
    const RenommerFields& fields, PathFacts& facts, PreviewMemo& memo);
[[nodiscard]] std::shared_ptr<const Preview> previewRenommer(const RenommerFields& fields, PathFacts& facts);

} // namespace kalvisto
