// The checks of "Numéroter la source", the numbering batch and its undo.
#include "numbering.h"

#include "commands/batch_report.h"
#include "engine/batch_journal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kalvisto {

NumeroteCheck checkNumerote(const NumeroteFields& fields)
{
    NumeroteCheck check;
    bool visa = true;

    if (fields.sourceCount == 0) {
        check.logLines.emplace_back(kSourceEmpty);
        visa = false;
    }

    const auto valIni = readWholeNumber(fields.valIni, NumberKind::Signed32);
    if (!valIni) {
        check.logLines.emplace_back(kInitialNotWhole);
        visa = false;
    } else if (*valIni < 0) {
        check.logLines.emplace_back(kInitialNegative);
        visa = false;
    }

    if (!visa)
        return check;

    check.record = TRegretsNumerote { .Dossier = fields.dossier,
        .Dest = { fields.debut, static_cast<std::uint32_t>(*valIni), fields.nbChi, fields.fin } };
    return check;
}

NumberingBatch::NumberingBatch(const TRegretsNumerote& record, const std::vector<std::string>& source)
    : NumberingBatch(record, planNumbering(source, nullptr))
{
}

NumberingBatch::NumberingBatch(const TRegretsNumerote& record, NumberingPlan plan)
    : NumberingBatch(record, std::make_shared<const NumberingPlan>(std::move(plan)))
{
}

NumberingBatch::NumberingBatch(const TRegretsNumerote& record, std::shared_ptr<const NumberingPlan> plan)
    : record_(record)
    , plan_(std::move(plan))
    , pattern_ { record.Dest.Debut, record.Dest.NbChi, record.Dest.Fin }
{
}

std::uint64_t NumberingBatch::size() const
{
    return plan_->files.size();
}

void NumberingBatch::entryAt(std::uint64_t index, BatchEntry& entry) const
{
    const NumberedFile& file = plan_->files[index];
    const std::string& oldName = file.name;

    entry.current.clear();
    appendPath(entry.current, record_.Dossier, oldName);

    // 64-bit: the numbers keep growing past 2147483647 instead of wrapping. The new name is made in
    // entry.temporary, which gets its own path last: nothing of the batch changes, so that entries may be
    // made on several threads at once.
    const std::uint64_t number = std::uint64_t { record_.Dest.ValIni } + file.entry;
    entry.temporary.clear();
    if (file.companion)
        appendCompanionName(entry.temporary, pattern_, number, plan_->entries[file.entry], oldName);
    else
        appendNumberedNameKeepingOld(entry.temporary, pattern_, number, oldName);
    entry.final.clear();
    appendPath(entry.final, record_.Dossier, entry.temporary);

    // The temporary name is the old name with the suffix: it stays in the working folder whatever folder
    // the new name points into.
    entry.temporary.assign(entry.current);
    entry.temporary.append(kTemporarySuffix);
}

namespace {

// The numbering batch under its journal, into log with the numbering blocks, each entry's outcome kept.
BatchRun runNumbering(
    const TRegretsNumerote& record, const NumberingBatch& batch, MessageLog& log, BatchProgress& progress)
{
    JournalTitle title { CommandKind::Numbering, record.Dossier, {} };
    const NumberingPlan& plan = batch.plan();
    if (!plan.entries.empty()) {
        const NamePattern pattern { record.Dest.Debut, record.Dest.NbChi, record.Dest.Fin };
        title.description = describeNumbering(
            numberedNameKeepingOld(pattern, record.Dest.ValIni, plan.entries.front()), plan.files.size());
    }
    return runJournalledBatch(batch, log, progress, EntryOutcomes::Keep, title);
}

} // namespace

std::string describeNumbering(std::string_view firstNew, std::uint64_t count)
{
    return "Numéroter la source : " + std::to_string(count) + " fichiers, à partir de "
        + quotedName(firstNew);
}

std::string describeNumberingUndo(std::uint64_t count)
{
    return "Défaire la numérotation : " + std::to_string(count) + " fichiers reprennent leur ancien nom";
}

NumeroteStep numeroter(const TRegretsNumerote& record, const std::vector<std::string>& source,
    MessageLog& log, BatchProgress& progress, const std::vector<std::string>* companionsFrom)
{
    NumeroteStep step;
    const NumberingBatch batch(record, planNumbering(source, companionsFrom));
    const NumberingPlan& plan = batch.plan();
    step.run = runNumbering(record, batch, log, progress);

    // The entries the batch came to: those whose own file is in its kept run. A stop inside an entry's
    // companions leaves the companions beyond it under their names.
    const std::uint64_t kept = step.run.kept;
    std::size_t entriesReached = 0;
    Regrets regrets;
    std::unordered_set<std::string_view> numberedAlready;
    for (std::uint64_t index = 0; index < kept; ++index) {
        const NumberedFile& file = plan.files[index];
        if (file.companion) {
            numberedAlready.insert(file.name);
        } else {
            regrets.names.push_back(file.name);
            entriesReached = file.entry + 1;
        }
    }
    // A stopped batch finished only its first entries: the names beyond are not the numbering's to undo, and
    // stay in the source for the next numbering to carry the series on.
    if (step.run.interrupted) {
        if (!step.run.notStarted)
            log.appendLine(interruptedLine(step.run));
        const std::size_t from
            = entriesReached < plan.entries.size() ? plan.sourcePositions[entriesReached] : source.size();
        for (std::size_t position = from; position < source.size(); ++position) {
            if (!numberedAlready.contains(source[position]))
                step.source.push_back(source[position]);
        }
        if (entriesReached > 0 && !step.source.empty()) {
            step.nextValIni = std::uint64_t { record.Dest.ValIni } + entriesReached;
            if (*step.nextValIni <= std::uint64_t { INT32_MAX }) {
                step.carryOn = record;
                step.carryOn->Dest.ValIni = static_cast<std::uint32_t>(*step.nextValIni);
            }
        }
    }
    // Emptying a carefully ordered source because of a typo in a field would lose the user's work for
    // nothing.
    if (!step.run.interrupted && step.run.renamed == 0 && !source.empty())
        step.sourceKept = true;
    if (step.run.renamed > 0) {
        regrets.files = renamedFiles(record.Dossier, batch, step.run);
        step.regrets = std::move(regrets);
    }
    return step;
}

bool carriesOn(const TRegretsNumerote& carryOn, const TRegretsNumerote& record)
{
    return record.Dossier == carryOn.Dossier && record.Dest.Debut == carryOn.Dest.Debut
        && record.Dest.ValIni == carryOn.Dest.ValIni && record.Dest.NbChi == carryOn.Dest.NbChi
        && record.Dest.Fin == carryOn.Dest.Fin;
}

void carryOnRegrets(Regrets& numbering, Regrets rest)
{
    numbering.names.insert(numbering.names.end(), std::make_move_iterator(rest.names.begin()),
        std::make_move_iterator(rest.names.end()));
    std::unordered_map<FileIdentity, std::size_t, FileIdentityHash> at;
    for (std::size_t index = 0; index < numbering.files.size(); ++index)
        at.emplace(numbering.files[index].identity, index);
    for (RenamedFile& file : rest.files) {
        if (const auto before = at.find(file.identity); before != at.end())
            numbering.files[before->second].newName = std::move(file.newName);
        else
            numbering.files.push_back(std::move(file));
    }
}

NumeroteDefaireStep numeroteDefaire(const TRegretsNumerote& record, const Regrets& regrets,
    const std::vector<std::string>& sourceBefore, MessageLog& log, BatchProgress& progress)
{
    NumeroteDefaireStep step;
    UndoRun undo = giveBackOldNames(record.Dossier, regrets.files, kNumberingUndo, log, progress);
    step.run = std::move(undo.run);
    if (step.run.interrupted && !step.run.notStarted)
        log.appendLine(interruptedLine(step.run));
    step.regrets = Regrets { regrets.names, std::move(undo.left) };
    step.undoLeft = !step.regrets.files.empty();
    // The source shows the numbered order again, up to the last name a stopped undo gave back.
    std::size_t covered = regrets.names.size();
    if (step.run.interrupted) {
        covered = 0;
        std::unordered_map<std::string_view, std::size_t> positions;
        for (std::size_t position = regrets.names.size(); position-- > 0;)
            positions[regrets.names[position]] = position;
        for (const RenamedFile& file : undo.givenBack) {
            if (const auto found = positions.find(file.newName); found != positions.end())
                covered = std::max(covered, found->second + 1);
        }
    }
    if (covered == 0 && step.run.interrupted)
        step.source = sourceBefore;
    else
        step.source.assign(
            regrets.names.begin(), regrets.names.begin() + static_cast<std::ptrdiff_t>(covered));
    return step;
}

} // namespace kalvisto
