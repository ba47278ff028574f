// The preview of the two commands: their checks, their batch and its plan, and what the plan means for each
// entry.
#include "preview.h"

#include "commands/file_groups.h"
#include "engine/file_system.h"
#include "engine/path_facts.h"

#include <optional>
#include <unordered_set>
#include <utility>

namespace kalvisto {

// Holds what the preview was built from. The batch is declared after command, so it is destroyed
// first; a PatternBatch refers to *command rather than holding a copy.
struct Preview::State {
    std::optional<TRegretsNumerote> record;
    std::optional<TCmdRen> command;
    std::shared_ptr<const std::vector<std::string>> source;
    std::unique_ptr<Batch> batch;
    std::size_t prefix = 0; // of every path: the working folder and its separator
};

Preview::Preview()
    : state(std::make_unique<State>())
{
}

Preview::~Preview() = default;

namespace {

// Strips the working folder's prefix. A path shorter than the prefix is returned whole.
std::string_view relative(std::string_view path, std::size_t prefix)
{
    return path.size() >= prefix ? path.substr(prefix) : path;
}

// The entries whose file an earlier entry already names (two names in the source for one file), by
// ascending index.
std::vector<std::uint64_t> namedTwice(const CurrentPaths& currents, std::uint64_t total)
{
    // Only files that exist and whose identity is known count. The first entry naming an identity
    // is not listed, only later ones: if entries 0 and 3 name one file, the result is {3}.
    std::vector<std::uint64_t> twice;
    std::unordered_set<FileIdentity, FileIdentityHash> seen;
    seen.reserve(total);
    for (std::uint64_t index = 0; index < total; ++index) {
        const FileStatus& file = *currents.fileAt(index);
        if (file.exists && file.known && !seen.insert(file.identity).second)
            twice.push_back(index);
    }
    return twice;
}

// The marks of every entry of the preview's batch, from its plan and from what was seen at the current
// paths.
void mark(Preview& preview, const CurrentPaths& currents, const std::vector<std::uint64_t>& twice)
{
    // Every entry starts as Moves, and later passes overwrite it. counts starts at zero in a new
    // Preview and gets exactly one increment per entry here.
    const std::uint64_t total = preview.state->batch->size();
    preview.marks.assign(total, EntryMark::Moves);
    for (const auto& left : preview.plan.left) {
        EntryMark& entryMark = preview.marks[left.index];
        switch (left.reason) {
        case StayReason::NameTaken:
            // A name held by a file outside the batch has no waitsOn entry; otherwise the name is
            // held by an entry that stays.
            entryMark = left.waitsOn == kNoEntry ? EntryMark::NameTaken : EntryMark::WaitsOnStaying;
            break;
        case StayReason::FolderMissing:
            entryMark = EntryMark::FolderMissing;
            break;
        case StayReason::OtherFileSystem:
            entryMark = EntryMark::OtherFileSystem;
            break;
        case StayReason::NameTooLong:
            entryMark = EntryMark::NameTooLong;
            break;
        }
    }
    // This runs after the left reasons, so a failed phase one wins over any reason the entry was
    // also left for.
    for (const std::uint64_t index : preview.plan.tried)
        preview.marks[index] = EntryMark::TemporaryTaken;
    // Twice only replaces Moves: an entry already left for another reason keeps that reason.
    for (const std::uint64_t index : twice) {
        if (preview.marks[index] == EntryMark::Moves)
            preview.marks[index] = EntryMark::Twice;
    }
    for (std::uint64_t index = 0; index < total; ++index) {
        EntryMark& entryMark = preview.marks[index];
        if (entryMark == EntryMark::Moves && !currents.fileAt(index)->exists)
            entryMark = EntryMark::NoFile;
        // counts is indexed by the enum's value, so kEntryMarks must equal the number of EntryMark
        // values.
        ++preview.counts[static_cast<std::size_t>(entryMark)];
    }
}

} // namespace

// What was kept of the last preview: what its current names came from, and what was learnt of them.
struct PreviewMemo::Kept {
    // The folder the kept current paths were computed in.
    std::string dossier;
    // Page "Renomme": the source part of the command.
    std::optional<TCmdRenSource> pattern;
    // Page "Numérote": the source and the folder's names it was planned with, and that plan.
    std::shared_ptr<const std::vector<std::string>> source;
    std::shared_ptr<const std::vector<std::string>> companionsFrom;
    std::shared_ptr<const NumberingPlan> files;

    std::unique_ptr<CurrentPaths> currents;
    std::vector<std::uint64_t> twice;

    // The current paths of batch, looked at with facts the first time.
    const CurrentPaths& currentsOf(const Batch& batch, PathFacts& facts, bool findTwice)
    {
        // Computed only on the first call. Later calls return the kept paths whatever batch is
        // passed, so callers must reset kept whenever the current names could differ.
        if (!currents) {
            currents = std::make_unique<CurrentPaths>(batch);
            currents->lookAtFiles(batch, facts);
            // Only numbering asks for duplicates. Renaming leaves twice empty, so its entries are
            // never marked Twice.
            twice = findTwice ? namedTwice(*currents, batch.size()) : std::vector<std::uint64_t> {};
        }
        return *currents;
    }
};

PreviewMemo::PreviewMemo() = default;
PreviewMemo::~PreviewMemo() = default;
PreviewMemo::PreviewMemo(PreviewMemo&&) noexcept = default;
PreviewMemo& PreviewMemo::operator=(PreviewMemo&&) noexcept = default;

namespace {

// Only the source side is compared, because the current names depend on it alone. A change in Dest
// keeps the memo.
bool samePattern(const TCmdRenSource& one, const TCmdRenSource& other)
{
    return one.Debut == other.Debut && one.ValIni == other.ValIni && one.ValFin == other.ValFin
        && one.NbChi == other.NbChi && one.Fin == other.Fin;
}

} // namespace

void Preview::namesAt(std::uint64_t index, std::string& current, std::string& next) const
{
    BatchEntry entry;
    state->batch->entryAt(index, entry);
    current.assign(relative(entry.current, state->prefix));
    next.assign(relative(entry.final, state->prefix));
}

std::string Preview::causeAt(std::uint64_t index) const
{
    BatchEntry entry;
    // The mark decides what the cause names. Every lookup returns an empty string when the plan
    // holds no left record for the index.
    switch (marks[index]) {
    case EntryMark::WaitsOnStaying:
        if (const BatchPlan::Left* left = plan.leftAt(index)) {
            // The cause is the current path of the staying entry whose name this one wants.
            state->batch->entryAt(left->waitsOn, entry);
            return std::string(relative(entry.current, state->prefix));
        }
        return {};
    case EntryMark::NameTaken:
    case EntryMark::FolderMissing:
    case EntryMark::OtherFileSystem:
    case EntryMark::NameTooLong:
        if (const BatchPlan::Left* left = plan.leftAt(index))
            return std::string(relative(plan.causes[left->cause], state->prefix));
        return {};
    case EntryMark::TemporaryTaken:
        // The cause is the entry's own temporary path, which another file holds.
        state->batch->entryAt(index, entry);
        return std::string(relative(entry.temporary, state->prefix));
    default:
        return {};
    }
}

std::shared_ptr<const Preview> previewNumerote(const NumeroteFields& fields,
    std::shared_ptr<const std::vector<std::string>> source,
    const std::shared_ptr<const std::vector<std::string>>& companionsFrom, PathFacts& facts,
    PreviewMemo& memo)
{
    auto preview = std::make_shared<Preview>();
    preview->numbering = true;
    // A null source counts as empty, and checkNumerote sees that count.
    preview->sourceCount = source ? source->size() : 0;
    NumeroteFields checked = fields;
    checked.sourceCount = preview->sourceCount;
    NumeroteCheck check = checkNumerote(checked);
    for (auto& line : check.logLines) {
        // Every refusal line other than the empty-source one is attributed to LENRValIni.
        const PreviewField field = line == kSourceEmpty ? PreviewField::Source : PreviewField::LENRValIni;
        preview->refusals.push_back({ field, std::move(line) });
    }
    // When the fields are refused, the preview has refusals and no entries or marks.
    if (!check.record)
        return preview;
    Preview::State& state = *preview->state;
    state.record = std::move(check.record);
    state.source = std::move(source);
    // Path of the folder with an empty name: its length is the folder plus separator.
    state.prefix = path(state.record->Dossier, "").size();
    // The memo is thrown away when it holds Renomme data (pattern set), another folder, or other
    // source or companion vectors. Vectors are compared by address, not by content.
    if (!memo.kept || memo.kept->pattern || memo.kept->dossier != state.record->Dossier
        || memo.kept->source != state.source || memo.kept->companionsFrom != companionsFrom) {
        memo.kept = std::make_unique<PreviewMemo::Kept>();
        memo.kept->dossier = state.record->Dossier;
        memo.kept->source = state.source;
        memo.kept->companionsFrom = companionsFrom;
        memo.kept->files
            = std::make_shared<const NumberingPlan>(planNumbering(*state.source, companionsFrom.get()));
    }
    // The batch shares the memo's numbering plan instead of computing it again.
    state.batch = std::make_unique<NumberingBatch>(*state.record, memo.kept->files);
    const CurrentPaths& currents = memo.kept->currentsOf(*state.batch, facts, true);
    preview->plan = planBatch(*state.batch, facts, currents, PlanWaits::Omitted);
    mark(*preview, currents, memo.kept->twice);
    return preview;
}

std::shared_ptr<const Preview> previewNumerote(const NumeroteFields& fields,
    std::shared_ptr<const std::vector<std::string>> source,
    const std::shared_ptr<const std::vector<std::string>>& companionsFrom, PathFacts& facts)
{
    // A fresh memo: nothing is kept between calls.
    PreviewMemo memo;
    return previewNumerote(fields, std::move(source), companionsFrom, facts, memo);
}

std::shared_ptr<const Preview> previewRenommer(
    const RenommerFields& fields, PathFacts& facts, PreviewMemo& memo)
{
    auto preview = std::make_shared<Preview>();
    RenommerCheck check = checkRenommer(fields);
    // Only the missing-folder line becomes a refusal. The general illegal-data line is dropped,
    // since each faulty field gets its own refusal below.
    for (auto& line : check.logLines) {
        if (line == kNoWorkingFolder)
            preview->refusals.push_back({ PreviewField::WorkingFolder, std::move(line) });
    }
    // Moves the replacement text into a refusal when the check produced one for that field.
    const auto refuse = [&](std::optional<std::string>& text, PreviewField field) {
        if (text)
            preview->refusals.push_back({ field, std::move(*text) });
    };
    refuse(check.valIni1Text, PreviewField::EditValIni1);
    refuse(check.valFin1Text, PreviewField::EditValFin1);
    refuse(check.valIni2Text, PreviewField::EditValIni2);
    if (!check.command)
        return preview;
    Preview::State& state = *preview->state;
    state.command = std::move(check.command);
    state.prefix = path(state.command->Dossier, "").size();
    // Built after the command is moved into state, so the batch refers to state's copy rather than
    // to the local check.
    state.batch = std::make_unique<PatternBatch>(*state.command);
    // The memo is reset when it is missing, came from page Numérote (no pattern), names another
    // folder, or holds a different source pattern.
    if (!memo.kept || !memo.kept->pattern || memo.kept->dossier != state.command->Dossier
        || !samePattern(*memo.kept->pattern, state.command->Source)) {
        memo.kept = std::make_unique<PreviewMemo::Kept>();
        memo.kept->dossier = state.command->Dossier;
        memo.kept->pattern = state.command->Source;
    }
    const CurrentPaths& currents = memo.kept->currentsOf(*state.batch, facts, false);
    preview->plan = planBatch(*state.batch, facts, currents, PlanWaits::Omitted);
    mark(*preview, currents, memo.kept->twice);
    return preview;
}

std::shared_ptr<const Preview> previewRenommer(const RenommerFields& fields, PathFacts& facts)
{
    // A fresh memo: every call looks at the current paths again.
    PreviewMemo memo;
    return previewRenommer(fields, facts, memo);
}

} // namespace kalvisto
