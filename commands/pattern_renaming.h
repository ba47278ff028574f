// Page "Renomme": renaming a numbered series into a second pattern whose numbers are a translation of the
// first, and its undo, which inverts the command in place so that repeated undos alternate.
#pragma once

#include "commands/undo.h"
#include "engine/batch_rename.h"
#include "engine/names.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

struct TCmdRenSource {
    std::string Debut;
    std::uint32_t ValIni = 0;
    std::uint32_t ValFin = 0;
    std::uint8_t NbChi = 0;
    std::string Fin;
};

struct TCmdRenDest {
    std::string Debut;
    std::uint32_t ValIni = 0;
    std::uint8_t NbChi = 0;
    std::string Fin;
};

// The last accepted pattern renaming.
struct TCmdRen {
    std::string Dossier;
    TCmdRenSource Source;
    TCmdRenDest Dest;
};

inline constexpr std::string_view kNaturalNumberExpected = "Un nombre entier naturel est attendu";
inline constexpr std::string_view kFinalBelowInitial
    = "Est attendu un entier plus grand ou égal au nombre initial";
// The longest range "Renommer" accepts. Each number without a file writes six lines into the log; a hundred
// thousand of them already make a log that takes seconds to show, and ten times more would hold the window
// for a minute. "Défaire" is never refused: it walks the range an accepted command had.
inline constexpr std::uint64_t kMaxRangeLength = 100000;
inline constexpr std::string_view kRangeTooLong = "La plage ne doit pas dépasser 100000 numéros";
inline constexpr std::string_view kNoWorkingFolder = "Il faut d'abord définir le dossier de travail.";
inline constexpr std::string_view kIllegalData
    = "*** Erreur: données illégales. Aucune action n'a été exécutée.";

// The texts of page "Renomme" as the user left them (UTF-8, exactly as typed) and the two digit counts,
// which the lists only let be 1 to 9.
struct RenommerFields {
    std::string dossier; // the working folder
    std::string debut1; // EditDebut1
    std::string valIni1; // EditValIni1
    std::string valFin1; // EditValFin1
    std::uint8_t nbChi1 = 3; // ComboNbChifr1
    std::string fin1; // EditFin1
    std::string debut2; // EditDebut2
    std::string valIni2; // EditValIni2
    std::uint8_t nbChi2 = 3; // ComboNbChifr2
    std::string fin2; // EditFin2
};

// What "Renommer" decided: the lines for the emptied log, the texts that replace faulty fields, and the
// command to store and run when accepted.
struct RenommerCheck {
    std::vector<std::string> logLines;
    std::optional<std::string> valIni1Text; // replaces EditValIni1
    std::optional<std::string> valFin1Text; // replaces EditValFin1
    std::optional<std::string> valIni2Text; // replaces EditValIni2
    std::optional<TCmdRen> command; // present only when accepted
};

// Runs every check, even after one failed, so that one click marks every bad field.
[[nodiscard]] RenommerCheck checkRenommer(const RenommerFields& fields);

// The batch of a command: one entry per number of the source range, ascending; the destination number
// starts at Dest.ValIni and counts as an unsigned 32-bit number. Empty when the range ends below its start.
class PatternBatch final : public Batch {
public:
    explicit PatternBatch(const TCmdRen& command);
    [[nodiscard]] std::uint64_t size() const override;
    void entryAt(std::uint64_t index, BatchEntry& entry) const override;

private:
    const TCmdRen& command_;
    NamePattern source_;
    NamePattern dest_;
};

// ExeCmdRen without the window: runs the command's batch into log with the pattern-renaming blocks.
[[nodiscard]] BatchRun executePatternRenaming(
    const TCmdRen& command, MessageLog& log, BatchProgress& progress = noProgress());

// The line of a pattern renaming's journal, which the question at the next start shows: the first and last
// old and new names, and how many numbers the range holds.
[[nodiscard]] std::string describePatternRenaming(std::string_view firstOld, std::string_view lastOld,
    std::string_view firstNew, std::string_view lastNew, std::uint64_t count);

// The undo: exchanges source and destination in place, the new end of range being
// ValFin - Source.ValIni + Dest.ValIni modulo 2^32, computed before the exchange. Dossier stays.
void invertPatternRenaming(TCmdRen& command);

// What "Défaire" of page "Renomme" applies next: the command the files went through last (CmdRen shows it)
// and the files it renamed, each known by its identity with the name it had and the name it was given.
// "Défaire" gives exactly those files their names back, wherever they are now, so it never renames a file
// that the command did not rename.
struct RenommeUndo {
    TCmdRen command;
    std::vector<RenamedFile> files;
};

// The line that counts the numbers of a range with no file, after their failure blocks.
[[nodiscard]] std::string numbersWithoutFileLine(std::uint64_t count);

// What a press of "Renommer" or "Défaire" leaves behind.
struct RenommeStep {
    BatchRun run;
    // What the next "Défaire" applies; none when this press renamed nothing, and then "Défaire" stays as it
    // was before it (its command, what it renames, its button).
    std::optional<RenommeUndo> undo;
};

// "Renommer" once checkRenommer accepted command: runs it into log, followed by the line that counts the
// numbers of the range with no file (a gap, or the numbers a stopped press already renamed) and the line
// that tells what a stop did.
[[nodiscard]] RenommeStep renommer(
    const TCmdRen& command, MessageLog& log, BatchProgress& progress = noProgress());

// "Défaire": gives the files that undo says its command renamed the names they had, wherever they are now in
// the command's folder (commands/undo.h); the next "Défaire" re-applies exactly the renames this one made,
// under the inverted command.
[[nodiscard]] RenommeStep defaire(
    const RenommeUndo& undo, MessageLog& log, BatchProgress& progress = noProgress());

} // namespace kalvisto
