// Page "Numérote": the source list renamed to consecutive numbers inside a destination pattern, with the
// old names kept in the regrets list for one undo.
#pragma once

#include "commands/file_groups.h"
#include "commands/source_list.h"
#include "commands/undo.h"
#include "engine/batch_rename.h"
#include "engine/names.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

// Dest is a name pattern with its start value; Fin "*" keeps the old name after the number.
struct TRegretsNumeroteDest {
    std::string Debut;
    std::uint32_t ValIni = 0;
    std::uint8_t NbChi = 0;
    std::string Fin;
};

// The last accepted numbering.
struct TRegretsNumerote {
    std::string Dossier;
    TRegretsNumeroteDest Dest;
};

inline constexpr std::string_view kSourceEmpty = "La source est vide.";
inline constexpr std::string_view kInitialNotWhole = "La valeur initiale doit être un nombre entier.";
inline constexpr std::string_view kInitialNegative = "La valeur initiale doit être supérieure ou égale à 0.";

// The texts of page "Numérote" (UTF-8, exactly as typed) and what the check needs of the source list.
struct NumeroteFields {
    std::string dossier; // the working folder
    std::size_t sourceCount = 0; // entries of FileListBoxSelection
    std::string debut; // LENRDebutNom
    std::string valIni; // LENRValIni
    std::uint8_t nbChi = 3; // ComboNRNbChifr
    std::string fin; // LENRFinNom
};

// The lines for the emptied log, in the order of the checks, and the record to keep, present only when the
// numbering is accepted.
struct NumeroteCheck {
    std::vector<std::string> logLines;
    std::optional<TRegretsNumerote> record;
};

[[nodiscard]] NumeroteCheck checkNumerote(const NumeroteFields& fields);

// The numbering batch: entry I renames source name S to S + ".temp", then to the numbered name of
// Dest.ValIni + I (with S kept when Fin is "*"). The number keeps growing past 2147483647. Made from a plan
// (commands/file_groups.h), each file of the plan is one entry: a companion takes its entry's number and
// its own extension (appendCompanionName).
class NumberingBatch final : public Batch {
public:
    NumberingBatch(const TRegretsNumerote& record, const std::vector<std::string>& source);
    NumberingBatch(const TRegretsNumerote& record, NumberingPlan plan);
    // A plan shared with whoever made it, which previews one source under pattern after pattern.
    NumberingBatch(const TRegretsNumerote& record, std::shared_ptr<const NumberingPlan> plan);
    [[nodiscard]] std::uint64_t size() const override;
    void entryAt(std::uint64_t index, BatchEntry& entry) const override;
    [[nodiscard]] const NumberingPlan& plan() const { return *plan_; }

private:
    const TRegretsNumerote& record_;
    std::shared_ptr<const NumberingPlan> plan_;
    NamePattern pattern_;
};

// The regrets list: the old names of the last numbering's entries in source order, position for position (a
// name may stand twice), which the source list shows again after "Défaire", and the files still to give
// back (the entries' and their companions'), each known by its identity with its old name and the name the
// numbering gave it.
struct Regrets {
    std::vector<std::string> names;
    std::vector<RenamedFile> files;
};

// Whether a press of "Numéroter la source" with record carries on the numbering that a stop left, whose
// record for the next press is carryOn: same folder, same pattern, and the start value the stop moved on to.
[[nodiscard]] bool carriesOn(const TRegretsNumerote& carryOn, const TRegretsNumerote& record);

// Adds to the regrets of a stopped numbering those of the press that carried it on, so that one "Défaire"
// gives back both. A file that both presses renamed (another program gave it, between them, a name of the
// rest of the source) stays one file: the name it had before the numbering, under the name the second press
// left it.
void carryOnRegrets(Regrets& numbering, Regrets rest);

// What a press of "Numéroter la source" leaves behind.
struct NumeroteStep {
    BatchRun run;
    // The regrets list for "Défaire": the names the numbering came to and the files it really renamed.
    // None when the numbering numbered nothing: "Défaire" then stays as it was (its record, its regrets
    // list and its button).
    std::optional<Regrets> regrets;
    // What the source list holds afterwards: nothing, or after a stop the names the batch did not come to.
    std::vector<std::string> source;
    // The numbering renamed no file: the source list stays as it was, selection included, and source is not
    // to be used. The log already says why: each file's blocks, and the lines of the files kept in place.
    bool sourceKept = false;
    // After a stop that left names in the source and numbered some: the initial value that carries the
    // series on from the last name it came to, and the record a press must have to carry it on.
    std::optional<std::uint64_t> nextValIni;
    std::optional<TRegretsNumerote> carryOn;
};

// "Numéroter la source" once checkNumerote accepted record: numbers source into log, followed by the line
// that tells what a stop did. With the names of the working folder, each entry brings its companions
// (planNumbering), which take its number in the same batch and come back with its undo.
[[nodiscard]] NumeroteStep numeroter(const TRegretsNumerote& record, const std::vector<std::string>& source,
    MessageLog& log, BatchProgress& progress = noProgress(),
    const std::vector<std::string>* companionsFrom = nullptr);

// The lines of the numbering's journal and of its undo's, which the question at the next start shows.
[[nodiscard]] std::string describeNumbering(std::string_view firstNew, std::uint64_t count);
[[nodiscard]] std::string describeNumberingUndo(std::uint64_t count);

// What a press of "Défaire" on page "Numérote" leaves behind.
struct NumeroteDefaireStep {
    BatchRun run;
    // The regrets list with only the files not given back left in it: a later "Défaire" tries those again.
    Regrets regrets;
    // What the source list holds afterwards: the names in their numbered order, up to the last one the undo
    // came to (all of them unless it was stopped; after a stop that gave back nothing, the source as it was).
    std::vector<std::string> source;
    // Whether "Défaire" stays possible: some file did not get its old name back (the undo was stopped, the
    // file is gone, its old name is taken, or the rename failed).
    bool undoLeft = false;
};

// "Défaire" of page "Numérote": gives back their old names to exactly the files the numbering numbered,
// companions included, wherever they are now in the record's folder (commands/undo.h), into log with the
// undo blocks and the stop line.
[[nodiscard]] NumeroteDefaireStep numeroteDefaire(const TRegretsNumerote& record, const Regrets& regrets,
    const std::vector<std::string>& sourceBefore, MessageLog& log, BatchProgress& progress = noProgress());

} // namespace kalvisto
