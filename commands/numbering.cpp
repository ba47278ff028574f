// The checks of "Numéroter la source", the numbering batch and its undo.
#include "numbering.h"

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

    check.accepted = true;
    check.record.Dossier = fields.dossier;
    check.record.Dest = { fields.debut, static_cast<std::uint32_t>(*valIni), fields.nbChi, fields.fin };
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

NumberingUndoBatch::NumberingUndoBatch(
    const TRegretsNumerote& record, const std::vector<std::string>& regrets)
    : record_(record)
    , regrets_(regrets)
    , pattern_ { record.Dest.Debut, record.Dest.NbChi, record.Dest.Fin }
{
}

std::uint64_t NumberingUndoBatch::size() const
{
    return regrets_.size();
}

void NumberingUndoBatch::entryAt(std::uint64_t index, BatchEntry& entry) const
{
    const std::string& oldName = regrets_[index];

    name_.clear();
    appendNumberedNameKeepingOld(name_, pattern_, std::uint64_t { record_.Dest.ValIni } + index, oldName);
    entry.current.clear();
    appendPath(entry.current, record_.Dossier, name_);
    entry.temporary.assign(entry.current);
    entry.temporary.append(kTemporarySuffix);

    entry.final.clear();
    appendPath(entry.final, record_.Dossier, oldName);
}

std::vector<std::string> executeNumbering(const TRegretsNumerote& record,
    const std::vector<std::string>& source, MessageLog& log, BatchProgress* progress)
{
    const NumberingBatch batch(record, source);
    const BatchRun run = runBatch(batch, log, kNumberingPhaseOne, kNumberingPhaseTwo, progress);
    // Only the names the batch went through to the end: a stopped batch gave every name back, and its
    // undo must not look for files it never numbered.
    const auto reached = static_cast<std::ptrdiff_t>(run.attempted);
    return { source.begin(), source.begin() + reached };
}

void executeNumberingUndo(const TRegretsNumerote& record, const std::vector<std::string>& regrets,
    NameList& source, MessageLog& log, BatchProgress* progress)
{
    source.empty();
    source.appendAll(regrets);
    const NumberingUndoBatch batch(record, regrets);
    runBatch(batch, log, kUndoPhaseOne, kUndoPhaseTwo, progress);
}

} // namespace kalvisto
