// The checks of "Numéroter la source", the numbering batch and its undo.
#include "numbering.h"

#include "commands/batch_report.h"
#include "engine/batch_journal.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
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
    : record_(record)
    , plan_(std::move(plan))
    , pattern_ { record.Dest.Debut, record.Dest.NbChi, record.Dest.Fin }
{
}

std::uint64_t NumberingBatch::size() const
{
    return plan_.files.size();
}

void NumberingBatch::entryAt(std::uint64_t index, BatchEntry& entry) const
{
    const NumberedFile& file = plan_.files[index];
    const std::string& oldName = file.name;

    entry.current.clear();
    appendPath(entry.current, record_.Dossier, oldName);
    // The temporary name is the old name with the suffix: it stays in the working folder whatever folder
    // the new name points into.
    entry.temporary.assign(entry.current);
    entry.temporary.append(kTemporarySuffix);

    // 64-bit: the numbers keep growing past 2147483647 instead of wrapping.
    const std::uint64_t number = std::uint64_t { record_.Dest.ValIni } + file.entry;
    name_.clear();
    if (file.companion)
        appendCompanionName(name_, pattern_, number, plan_.entries[file.entry], oldName);
    else
        appendNumberedNameKeepingOld(name_, pattern_, number, oldName);
    entry.final.clear();
    appendPath(entry.final, record_.Dossier, name_);
}

NumberingUndoBatch::NumberingUndoBatch(const TRegretsNumerote& record, const Regrets& regrets)
    : record_(record)
    , regrets_(regrets)
    , pattern_ { record.Dest.Debut, record.Dest.NbChi, record.Dest.Fin }
{
    std::size_t companion = 0;
    for (std::size_t position = 0; position < regrets.names.size(); ++position) {
        if (position < regrets.numbered.size() && regrets.numbered[position])
            items_.push_back({ position, kNoCompanion });
        for (; companion < regrets.companions.size() && regrets.companions[companion].position <= position;
             ++companion) {
            if (regrets.companions[companion].numbered)
                items_.push_back({ regrets.companions[companion].position, companion });
        }
    }
}

std::uint64_t NumberingUndoBatch::size() const
{
    return items_.size();
}

void NumberingUndoBatch::entryAt(std::uint64_t index, BatchEntry& entry) const
{
    // The number is the one of the name's place in the numbering, not of its place in this batch.
    const Item& item = items_[index];
    const std::string& entryName = regrets_.names[item.position];
    const std::uint64_t number = std::uint64_t { record_.Dest.ValIni } + item.position;
    const std::string& oldName
        = item.companion == kNoCompanion ? entryName : regrets_.companions[item.companion].name;

    name_.clear();
    if (item.companion == kNoCompanion)
        appendNumberedNameKeepingOld(name_, pattern_, number, oldName);
    else
        appendCompanionName(name_, pattern_, number, entryName, oldName);
    entry.current.clear();
    appendPath(entry.current, record_.Dossier, name_);
    entry.temporary.assign(entry.current);
    entry.temporary.append(kTemporarySuffix);

    entry.final.clear();
    appendPath(entry.final, record_.Dossier, oldName);
}

namespace {

// The numbering batch under its journal, into log with the numbering blocks, each entry's outcome kept.
BatchRun runNumbering(
    const TRegretsNumerote& record, const NumberingBatch& batch, MessageLog& log, BatchProgress* progress)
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
    MessageLog& log, BatchProgress* progress, const std::vector<std::string>* companionsFrom)
{
    NumeroteStep step;
    const NumberingBatch batch(record, planNumbering(source, companionsFrom));
    const NumberingPlan& plan = batch.plan();
    step.run = runNumbering(record, batch, log, progress);

    // The entries the batch came to: those whose own file it attempted. A stop inside an entry's companions
    // leaves the companions beyond it under their names.
    const std::uint64_t attempted = step.run.attempted;
    std::size_t entriesReached = 0;
    Regrets regrets;
    for (std::uint64_t index = 0; index < attempted; ++index) {
        const NumberedFile& file = plan.files[index];
        const bool renamed = index < step.run.completed.size() && step.run.completed[index];
        if (file.companion) {
            regrets.companions.push_back({ file.entry, file.name, renamed });
        } else {
            regrets.names.push_back(file.name);
            regrets.numbered.push_back(renamed);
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
        std::unordered_set<std::string_view> numberedAlready;
        for (const Regrets::Companion& companion : regrets.companions)
            numberedAlready.insert(companion.name);
        for (std::size_t position = from; position < source.size(); ++position) {
            if (!numberedAlready.contains(source[position]))
                step.source.push_back(source[position]);
        }
        if (entriesReached > 0)
            step.nextValIni = std::uint64_t { record.Dest.ValIni } + entriesReached;
    }
    // Emptying a carefully ordered source because of a typo in a field would lose the user's work for
    // nothing.
    if (!step.run.interrupted && step.run.renamed == 0 && !source.empty())
        step.sourceKept = true;
    if (step.run.renamed > 0)
        step.regrets = std::move(regrets);
    return step;
}

NumeroteDefaireStep numeroteDefaire(const TRegretsNumerote& record, const Regrets& regrets,
    const std::vector<std::string>& sourceBefore, MessageLog& log, BatchProgress* progress)
{
    NumeroteDefaireStep step;
    step.regrets = regrets;
    step.regrets.numbered.resize(regrets.names.size(), false);
    const NumberingUndoBatch batch(record, step.regrets);
    const JournalTitle title { CommandKind::NumberingUndo, record.Dossier,
        describeNumberingUndo(batch.size()) };
    step.run = runJournalledBatch(batch, log, progress, EntryOutcomes::Keep, title);
    if (step.run.interrupted && !step.run.notStarted)
        log.appendLine(interruptedLine(step.run));
    std::size_t covered = step.run.interrupted ? 0 : regrets.names.size();
    for (std::uint64_t index = 0; index < step.run.attempted; ++index) {
        const std::size_t position = batch.positionAt(index);
        covered = std::max(covered, position + 1);
        if (!step.run.completed[index])
            continue;
        if (const auto companion = batch.companionAt(index))
            step.regrets.companions[*companion].numbered = false;
        else
            step.regrets.numbered[position] = false;
    }
    step.undoLeft = std::find(step.regrets.numbered.begin(), step.regrets.numbered.end(), true)
            != step.regrets.numbered.end()
        || std::any_of(step.regrets.companions.begin(), step.regrets.companions.end(),
            [](const Regrets::Companion& companion) { return companion.numbered; });
    if (step.run.interrupted && covered == 0)
        step.source = sourceBefore;
    else
        step.source.assign(
            regrets.names.begin(), regrets.names.begin() + static_cast<std::ptrdiff_t>(covered));
    return step;
}

} // namespace kalvisto
