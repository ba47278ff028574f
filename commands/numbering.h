// Page "Numérote": the source list renamed to consecutive numbers inside a destination pattern, with the
// old names kept in the regrets list for one undo.
#pragma once

#include "commands/source_list.h"
#include "engine/batch_rename.h"
#include "engine/names.h"

#include <cstdint>
#include <optional>
#include <string>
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
// Dest.ValIni + I (with S kept when Fin is "*"). The number keeps growing past 2147483647.
class NumberingBatch final : public Batch {
public:
    NumberingBatch(const TRegretsNumerote& record, const std::vector<std::string>& source);
    [[nodiscard]] std::uint64_t size() const override;
    void entryAt(std::uint64_t index, BatchEntry& entry) const override;

private:
    const TRegretsNumerote& record_;
    const std::vector<std::string>& source_;
    NamePattern pattern_;
    mutable std::string name_; // reused from entry to entry
};

// The regrets list: the old names of the last numbering in source order, position for position (a name may
// stand twice), and for each whether the numbering really gave it its numbered name.
struct Regrets {
    std::vector<std::string> names;
    std::vector<bool> numbered;
};

// The undo batch: entry I renames the numbered name of regrets name S back to S, through its own ".temp".
// Only the names the numbering really numbered take part: for any other, a file bearing its numbered name
// is not the one the numbering took it from (a name held outside the source, the second place of a name
// listed twice), and giving that file the old name would rename a file the numbering never touched.
class NumberingUndoBatch final : public Batch {
public:
    NumberingUndoBatch(const TRegretsNumerote& record, const Regrets& regrets);
    [[nodiscard]] std::uint64_t size() const override;
    void entryAt(std::uint64_t index, BatchEntry& entry) const override;
    // The regrets position of entry index.
    [[nodiscard]] std::size_t positionAt(std::uint64_t index) const { return positions_[index]; }

private:
    const TRegretsNumerote& record_;
    const Regrets& regrets_;
    std::vector<std::size_t> positions_; // the numbered positions of regrets_, in order
    NamePattern pattern_;
    mutable std::string name_; // reused from entry to entry
};

// "Numéroter la source" after an accepted check: returns the regrets list (every source name in order,
// whether or not its renames succeed, each marked with whether it was numbered) and runs the batch into log
// with the numbering blocks. The caller then empties the source list. A batch stopped through progress
// finishes only its first entries: the regrets list then holds those names alone, and the names beyond it
// in the source were not renamed.
[[nodiscard]] Regrets executeNumbering(const TRegretsNumerote& record, const std::vector<std::string>& source,
    MessageLog& log, BatchProgress* progress = nullptr);

// "Défaire" of page "Numérote": refills source with the regrets names in the numbered order (emptied
// first), then runs the undo batch into log with the undo blocks, in the record's folder. The names given
// back lose their numbered mark. Returns how many regrets names, from the first, the undo covered: all of
// them, unless it was stopped, in which case source holds just those names and the rest stay numbered, for
// a later undo.
[[nodiscard]] std::size_t executeNumberingUndo(const TRegretsNumerote& record, Regrets& regrets,
    NameList& source, MessageLog& log, BatchProgress* progress = nullptr);

} // namespace kalvisto
