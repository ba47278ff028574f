// The checks of "Numéroter la source", the numbering batch and its undo.
#include "numbering.h"

#include "commands/batch_report.h"
#include "commands/recovery.h"
#include "engine/batch_journal.h"

#include <algorithm>
#include <cstddef>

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
    : record_(record)
    , source_(source)
    , pattern_ { record.Dest.Debut, record.Dest.NbChi, record.Dest.Fin }
{
}

std::uint64_t NumberingBatch::size() const
{
    return source_.size();
}

void NumberingBatch::entryAt(std::uint64_t index, BatchEntry& entry) const
{
    const std::string& oldName = source_[index];

    entry.current.clear();
    appendPath(entry.current, record_.Dossier, oldName);
    // The temporary name is the old name with the suffix: it stays in the working folder whatever folder
    // the new name points into.
    entry.temporary.assign(entry.current);
    entry.temporary.append(kTemporarySuffix);

    // 64-bit: the numbers keep growing past 2147483647 instead of wrapping.
    name_.clear();
    appendNumberedNameKeepingOld(name_, pattern_, std::uint64_t { record_.Dest.ValIni } + index, oldName);
    entry.final.clear();
    appendPath(entry.final, record_.Dossier, name_);
}

NumberingUndoBatch::NumberingUndoBatch(const TRegretsNumerote& record, const Regrets& regrets)
    : record_(record)
    , regrets_(regrets)
    , pattern_ { record.Dest.Debut, record.Dest.NbChi, record.Dest.Fin }
{
    for (std::size_t position = 0; position < regrets.names.size(); ++position) {
        if (position < regrets.numbered.size() && regrets.numbered[position])
            positions_.push_back(position);
    }
}

std::uint64_t NumberingUndoBatch::size() const
{
    return positions_.size();
}

void NumberingUndoBatch::entryAt(std::uint64_t index, BatchEntry& entry) const
{
    // The number is the one of the name's place in the numbering, not of its place in this batch.
    const std::size_t position = positions_[index];
    const std::string& oldName = regrets_.names[position];

    name_.clear();
    appendNumberedNameKeepingOld(name_, pattern_, std::uint64_t { record_.Dest.ValIni } + position, oldName);
    entry.current.clear();
    appendPath(entry.current, record_.Dossier, name_);
    entry.temporary.assign(entry.current);
    entry.temporary.append(kTemporarySuffix);

    entry.final.clear();
    appendPath(entry.final, record_.Dossier, oldName);
}

namespace {

// The numbering batch under its journal, into log with the numbering blocks, each entry's outcome kept.
BatchRun runNumbering(const TRegretsNumerote& record, const std::vector<std::string>& source, MessageLog& log,
    BatchProgress* progress)
{
    const NumberingBatch batch(record, source);
    JournalTitle title { JournalCommand::Numbering, record.Dossier, {} };
    if (!source.empty()) {
        const NamePattern pattern { record.Dest.Debut, record.Dest.NbChi, record.Dest.Fin };
        title.description = describeNumbering(
            numberedNameKeepingOld(pattern, record.Dest.ValIni, source.front()), source.size());
    }
    return runJournalledBatch(
        batch, log, kNumberingPhaseOne, kNumberingPhaseTwo, progress, EntryOutcomes::Keep, title);
}

} // namespace

NumeroteStep numeroter(const TRegretsNumerote& record, const std::vector<std::string>& source,
    MessageLog& log, BatchProgress* progress)
{
    NumeroteStep step;
    step.run = runNumbering(record, source, log, progress);
    // A stopped batch finished only its first entries: the names beyond are not the numbering's to undo, and
    // stay in the source for the next numbering to carry the series on.
    const auto attempted = static_cast<std::ptrdiff_t>(step.run.attempted);
    if (step.run.interrupted) {
        log.appendLine(interruptedLine(step.run));
        step.source.assign(source.begin() + attempted, source.end());
        if (attempted > 0)
            step.nextValIni = std::uint64_t { record.Dest.ValIni } + step.run.attempted;
    }
    if (step.run.renamed > 0) {
        std::vector<bool> numbered = std::move(step.run.completed);
        numbered.resize(step.run.attempted);
        step.regrets = Regrets { { source.begin(), source.begin() + attempted }, std::move(numbered) };
    }
    return step;
}

NumeroteDefaireStep numeroteDefaire(const TRegretsNumerote& record, const Regrets& regrets,
    const std::vector<std::string>& sourceBefore, MessageLog& log, BatchProgress* progress)
{
    NumeroteDefaireStep step;
    step.regrets = regrets;
    step.regrets.numbered.resize(regrets.names.size(), false);
    const NumberingUndoBatch batch(record, step.regrets);
    const JournalTitle title { JournalCommand::NumberingUndo, record.Dossier,
        describeNumberingUndo(batch.size()) };
    step.run
        = runJournalledBatch(batch, log, kUndoPhaseOne, kUndoPhaseTwo, progress, EntryOutcomes::Keep, title);
    if (step.run.interrupted)
        log.appendLine(interruptedLine(step.run));
    std::size_t covered = step.run.interrupted ? 0 : regrets.names.size();
    for (std::uint64_t index = 0; index < step.run.attempted; ++index) {
        const std::size_t position = batch.positionAt(index);
        covered = std::max(covered, position + 1);
        if (step.run.completed[index])
            step.regrets.numbered[position] = false;
    }
    step.undoLeft = std::find(step.regrets.numbered.begin(), step.regrets.numbered.end(), true)
        != step.regrets.numbered.end();
    if (step.run.interrupted && covered == 0)
        step.source = sourceBefore;
    else
        step.source.assign(
            regrets.names.begin(), regrets.names.begin() + static_cast<std::ptrdiff_t>(covered));
    return step;
}

} // namespace kalvisto
