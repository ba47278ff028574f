// The checks of "Renommer", the batch of a pattern renaming and the inversion that "Défaire" applies.
#include "pattern_renaming.h"

#include "commands/recovery.h"
#include "engine/batch_journal.h"

#include <utility>

namespace kalvisto {

RenommerCheck checkRenommer(const RenommerFields& fields)
{
    RenommerCheck check;
    bool visa = true;
    std::uint32_t valIni = 1;
    std::uint32_t valFin = 1;
    std::uint32_t destValIni = 1;

    if (fields.dossier.empty()) {
        check.logLines.emplace_back(kNoWorkingFolder);
        visa = false;
    }

    if (const auto read = readWholeNumber(fields.valIni1, NumberKind::Unsigned32)) {
        valIni = static_cast<std::uint32_t>(*read);
    } else {
        check.valIni1Text = std::string(kNaturalNumberExpected);
        valIni = 1;
        visa = false;
    }

    // The end of the range is compared with whatever the start became above, 1 when the start was invalid;
    // its length only with a start the user really typed.
    if (const auto read = readWholeNumber(fields.valFin1, NumberKind::Unsigned32)) {
        valFin = static_cast<std::uint32_t>(*read);
        if (valFin < valIni) {
            check.valFin1Text = std::string(kFinalBelowInitial);
            visa = false;
        } else if (!check.valIni1Text && std::uint64_t { valFin } - valIni + 1 > kMaxRangeLength) {
            check.valFin1Text = std::string(kRangeTooLong);
            visa = false;
        }
    } else {
        check.valFin1Text = std::string(kNaturalNumberExpected);
        visa = false;
    }

    if (const auto read = readWholeNumber(fields.valIni2, NumberKind::Unsigned32)) {
        destValIni = static_cast<std::uint32_t>(*read);
    } else {
        check.valIni2Text = std::string(kNaturalNumberExpected);
        visa = false;
    }

    if (!visa) {
        check.logLines.emplace_back(kIllegalData);
        return check;
    }

    check.command = TCmdRen { .Dossier = fields.dossier,
        .Source = { fields.debut1, valIni, valFin, fields.nbChi1, fields.fin1 },
        .Dest = { fields.debut2, destValIni, fields.nbChi2, fields.fin2 } };
    return check;
}

PatternBatch::PatternBatch(const TCmdRen& command)
    : command_(command)
    , source_ { command.Source.Debut, command.Source.NbChi, command.Source.Fin }
    , dest_ { command.Dest.Debut, command.Dest.NbChi, command.Dest.Fin }
{
}

std::uint64_t PatternBatch::size() const
{
    if (command_.Source.ValFin < command_.Source.ValIni)
        return 0;
    return std::uint64_t { command_.Source.ValFin } - command_.Source.ValIni + 1;
}

void PatternBatch::entryAt(std::uint64_t index, BatchEntry& entry) const
{
    const std::uint64_t sourceNumber = command_.Source.ValIni + index;
    // The destination counts as a 32-bit number: after 4294967295 comes 0.
    const auto destNumber = static_cast<std::uint32_t>(command_.Dest.ValIni + index);

    name_.clear();
    appendNumberedName(name_, source_, sourceNumber);
    entry.current.clear();
    appendPath(entry.current, command_.Dossier, name_);

    name_.clear();
    appendNumberedName(name_, dest_, destNumber);
    entry.final.clear();
    appendPath(entry.final, command_.Dossier, name_);

    // The temporary name is the final name with the suffix, so it already lies where the file is going.
    entry.temporary.assign(entry.final);
    entry.temporary.append(kTemporarySuffix);
}

BatchRun executePatternRenaming(const TCmdRen& command, MessageLog& log, BatchProgress* progress)
{
    const PatternBatch batch(command);
    JournalTitle title { JournalCommand::PatternRenaming, command.Dossier, {} };
    if (const std::uint64_t count = batch.size(); count != 0) {
        const NamePattern source { command.Source.Debut, command.Source.NbChi, command.Source.Fin };
        const NamePattern dest { command.Dest.Debut, command.Dest.NbChi, command.Dest.Fin };
        title.description = describePatternRenaming(numberedName(source, command.Source.ValIni),
            numberedName(source, command.Source.ValFin), numberedName(dest, command.Dest.ValIni),
            numberedName(dest, static_cast<std::uint32_t>(command.Dest.ValIni + count - 1)), count);
    }
    return runJournalledBatch(
        batch, log, kPatternPhaseOne, kPatternPhaseTwo, progress, EntryOutcomes::Forget, title);
}

void invertPatternRenaming(TCmdRen& command)
{
    auto& source = command.Source;
    auto& dest = command.Dest;
    std::swap(source.Debut, dest.Debut);
    // Unsigned 32-bit arithmetic: the new end of range is taken modulo 2^32, from the values before any
    // exchange, so the undo of a wrapped destination ends below its start and renames nothing.
    source.ValFin = static_cast<std::uint32_t>(source.ValFin - source.ValIni + dest.ValIni);
    std::swap(source.ValIni, dest.ValIni);
    std::swap(source.NbChi, dest.NbChi);
    std::swap(source.Fin, dest.Fin);
}

} // namespace kalvisto
