// The kinds of command that run a batch, in one table: for each, the failure blocks its batches report in
// each phase, wherever such a batch runs (the command itself, or the recovery of one cut short). A journal
// records the kind by its number, so the numbers stay as they are.
#pragma once

#include "engine/batch_rename.h"

#include <cstdint>
#include <string_view>

namespace kalvisto {

enum class CommandKind : std::uint8_t { PatternRenaming = 1, Numbering = 2, NumberingUndo = 3 };

inline constexpr std::string_view kFailureHeader = "*** Erreur: le fichier n'a pas pu être renommé.";
inline constexpr std::string_view kFailureHeaderBlank = "*** Erreur: le fichier n'a pas pu être renommé. ";

// Phase one reports (current, temporary), phase two (temporary, final). The kinds differ by a blank here and
// there, which the pages have always shown.
inline constexpr FailureBlock kPatternPhaseOne { kFailureHeaderBlank,
    "    Ancien nom    = ", "    Nom temporaire= " };
inline constexpr FailureBlock kPatternPhaseTwo { kFailureHeader,
    "    Nom temporaire = ", "    Nouveau nom    = " };
inline constexpr FailureBlock kNumberingPhaseOne { kFailureHeader,
    "    Ancien nom    = ", "    Nom temporaire= " };
inline constexpr FailureBlock kNumberingPhaseTwo { kFailureHeaderBlank,
    "    Nom temporaire= ", "    Nouveau nom   = " };
inline constexpr FailureBlock kUndoPhaseOne { kFailureHeader,
    "    Ancien nom    = ", "    Nom temporaire= " };
inline constexpr FailureBlock kUndoPhaseTwo { kFailureHeader,
    "    Nom temporaire= ", "    Nouveau nom   = " };

struct FailureBlocks {
    FailureBlock phaseOne;
    FailureBlock phaseTwo;
};

// The blocks of kind; a number no kind bears (a damaged journal) reads as a pattern renaming.
[[nodiscard]] constexpr FailureBlocks failureBlocksOf(CommandKind kind)
{
    switch (kind) {
    case CommandKind::PatternRenaming:
        break;
    case CommandKind::Numbering:
        return { kNumberingPhaseOne, kNumberingPhaseTwo };
    case CommandKind::NumberingUndo:
        return { kUndoPhaseOne, kUndoPhaseTwo };
    }
    return { kPatternPhaseOne, kPatternPhaseTwo };
}

} // namespace kalvisto
