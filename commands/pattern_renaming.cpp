// The checks of "Renommer", the batch of a pattern renaming and the inversion that "Défaire" applies.
#include "pattern_renaming.h"

#include "commands/batch_report.h"
#include "engine/batch_journal.h"

#include <string>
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
    // Both count as 32-bit numbers: after 4294967295 comes 0. A range "Renommer" accepts never wraps its
    // source; an inverted command does where its destination did.
    const auto sourceNumber = static_cast<std::uint32_t>(command_.Source.ValIni + index);
    const auto destNumber = static_cast<std::uint32_t>(command_.Dest.ValIni + index);

    // The names are made in entry.temporary, which gets its own path last: nothing of the batch changes, so
    // that entries may be made on several threads at once.
    entry.temporary.clear();
    appendNumberedName(entry.temporary, source_, sourceNumber);
    entry.current.clear();
    appendPath(entry.current, command_.Dossier, entry.temporary);

    entry.temporary.clear();
    appendNumberedName(entry.temporary, dest_, destNumber);
    entry.final.clear();
    appendPath(entry.final, command_.Dossier, entry.temporary);

    // The temporary name is the final name with the suffix, so it already lies where the file is going.
    entry.temporary.assign(entry.final);
    entry.temporary.append(kTemporarySuffix);
}

namespace {

// What the journal says of a batch of command, should the program be stopped in the middle of it.
JournalTitle titleOf(const TCmdRen& command, const PatternBatch& batch)
{
    JournalTitle title { CommandKind::PatternRenaming, command.Dossier, {} };
    if (const std::uint64_t count = batch.size(); count != 0) {
        const NamePattern source { command.Source.Debut, command.Source.NbChi, command.Source.Fin };
        const NamePattern dest { command.Dest.Debut, command.Dest.NbChi, command.Dest.Fin };
        title.description = describePatternRenaming(numberedName(source, command.Source.ValIni),
            numberedName(source, static_cast<std::uint32_t>(command.Source.ValIni + (count - 1))),
            numberedName(dest, command.Dest.ValIni),
            numberedName(dest, static_cast<std::uint32_t>(command.Dest.ValIni + (count - 1))), count);
    }
    return title;
}

} // namespace

std::string describePatternRenaming(std::string_view firstOld, std::string_view lastOld,
    std::string_view firstNew, std::string_view lastNew, std::uint64_t count)
{
    return "Renommer " + quotedName(firstOld) + " … " + quotedName(lastOld) + " en " + quotedName(firstNew)
        + " … " + quotedName(lastNew) + " (" + std::to_string(count) + " numéros)";
}

BatchRun executePatternRenaming(const TCmdRen& command, MessageLog& log, BatchProgress& progress)
{
    const PatternBatch batch(command);
    return runJournalledBatch(batch, log, progress, EntryOutcomes::Forget, titleOf(command, batch));
}

std::string numbersWithoutFileLine(std::uint64_t count)
{
    return "*** " + std::to_string(count)
        + (count < 2 ? " numéro de la plage n'a pas de fichier dans le dossier."
                     : " numéros de la plage n'ont pas de fichier dans le dossier.");
}

namespace {

// The entries phase one came to that did not reach their final path and whose file is nowhere: neither
// under its current path nor left under its temporary one.
std::uint64_t entriesWithoutFile(const PatternBatch& batch, const BatchRun& run)
{
    std::uint64_t count = 0;
    BatchEntry entry;
    for (std::uint64_t index = 0; index < run.reached && index < run.completed.size(); ++index) {
        if (run.completed[index])
            continue;
        batch.entryAt(index, entry);
        if (!quickStatusOf(entry.current).exists && !quickStatusOf(entry.temporary).exists)
            ++count;
    }
    return count;
}

} // namespace

RenommeStep renommer(const TCmdRen& command, MessageLog& log, BatchProgress& progress)
{
    const PatternBatch batch(command);
    RenommeStep step;
    step.run = runJournalledBatch(batch, log, progress, EntryOutcomes::Keep, titleOf(command, batch));
    if (const std::uint64_t withoutFile = entriesWithoutFile(batch, step.run); withoutFile > 0)
        log.appendLine(numbersWithoutFileLine(withoutFile));
    if (step.run.interrupted && !step.run.notStarted)
        log.appendLine(interruptedLine(step.run));
    if (step.run.renamed > 0) {
        // A range renamed onto itself moved no file: nothing for "Défaire" to do.
        std::vector<RenamedFile> files = renamedFiles(command.Dossier, batch, step.run);
        if (!files.empty())
            step.undo = RenommeUndo { command, std::move(files) };
    }
    return step;
}

RenommeStep defaire(const RenommeUndo& undo, MessageLog& log, BatchProgress& progress)
{
    RenommeStep step;
    UndoRun given = giveBackOldNames(undo.command.Dossier, undo.files, kPatternUndo, log, progress);
    step.run = std::move(given.run);
    if (step.run.interrupted && !step.run.notStarted)
        log.appendLine(interruptedLine(step.run));
    // A file whose two names are one (a range renamed onto itself) has nothing for the next press to do:
    // keeping it would leave "Défaire" enabled over files it can only leave as they are.
    std::erase_if(given.givenBack, [](const RenamedFile& file) { return file.oldName == file.newName; });
    if (!given.givenBack.empty()) {
        RenommeUndo next { undo.command, std::move(given.givenBack) };
        invertPatternRenaming(next.command);
        step.undo = std::move(next);
    }
    return step;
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
