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

std::string_view relative(std::string_view path, std::size_t prefix)
{
    return path.size() >= prefix ? path.substr(prefix) : path;
}

// The marks of every entry of the preview's batch, from its plan and from what facts tells of the current
// paths. Whether two entries name one file is asked only where it can happen: in a numbering's source.
void mark(Preview& preview, PathFacts& facts, bool findTwice)
{
    const Batch& batch = *preview.state->batch;
    const std::uint64_t total = batch.size();
    preview.marks.assign(total, EntryMark::Moves);
    for (const auto& left : preview.plan.left) {
        EntryMark& entryMark = preview.marks[left.index];
        switch (left.reason) {
        case StayReason::NameTaken:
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
    for (const std::uint64_t index : preview.plan.tried)
        preview.marks[index] = EntryMark::TemporaryTaken;

    BatchEntry entry;
    std::unordered_set<FileIdentity, FileIdentityHash> seen;
    if (findTwice)
        seen.reserve(total);
    for (std::uint64_t index = 0; index < total; ++index) {
        batch.entryAt(index, entry);
        const FileStatus file = facts.quickStatus(entry.current);
        EntryMark& entryMark = preview.marks[index];
        if (!file.exists) {
            if (entryMark == EntryMark::Moves)
                entryMark = EntryMark::NoFile;
        } else if (findTwice && file.known && !seen.insert(file.identity).second
            && entryMark == EntryMark::Moves) {
            entryMark = EntryMark::Twice;
        }
        ++preview.counts[static_cast<std::size_t>(entryMark)];
    }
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
    switch (marks[index]) {
    case EntryMark::WaitsOnStaying:
        if (const BatchPlan::Left* left = plan.leftAt(index)) {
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
        state->batch->entryAt(index, entry);
        return std::string(relative(entry.temporary, state->prefix));
    default:
        return {};
    }
}

std::shared_ptr<const Preview> previewNumerote(const NumeroteFields& fields,
    std::shared_ptr<const std::vector<std::string>> source,
    const std::shared_ptr<const std::vector<std::string>>& companionsFrom, PathFacts& facts)
{
    auto preview = std::make_shared<Preview>();
    preview->numbering = true;
    preview->sourceCount = source ? source->size() : 0;
    NumeroteFields checked = fields;
    checked.sourceCount = preview->sourceCount;
    NumeroteCheck check = checkNumerote(checked);
    for (auto& line : check.logLines) {
        const PreviewField field = line == kSourceEmpty ? PreviewField::Source : PreviewField::LENRValIni;
        preview->refusals.push_back({ field, std::move(line) });
    }
    if (!check.record)
        return preview;
    Preview::State& state = *preview->state;
    state.record = std::move(check.record);
    state.source = std::move(source);
    state.prefix = path(state.record->Dossier, "").size();
    state.batch
        = std::make_unique<NumberingBatch>(*state.record, planNumbering(*state.source, companionsFrom.get()));
    preview->plan = planBatch(*state.batch, facts);
    mark(*preview, facts, true);
    return preview;
}

std::shared_ptr<const Preview> previewRenommer(const RenommerFields& fields, PathFacts& facts)
{
    auto preview = std::make_shared<Preview>();
    RenommerCheck check = checkRenommer(fields);
    for (auto& line : check.logLines) {
        if (line == kNoWorkingFolder)
            preview->refusals.push_back({ PreviewField::WorkingFolder, std::move(line) });
    }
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
    state.batch = std::make_unique<PatternBatch>(*state.command);
    preview->plan = planBatch(*state.batch, facts);
    mark(*preview, facts, false);
    return preview;
}

} // namespace kalvisto
