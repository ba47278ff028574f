// The folders where names were once lost, written once for the tests of the commands, of the window and of
// its pages "Aperçu": a file whose new name is taken (by a file outside the command, by a folder), that waits
// on a file that keeps its name, whose folder is missing, whose name would be too long, that is twice in the
// source or not there at all, whose temporary name is taken, or that another program gets in the way of
// between the phases; and the plain moves beside them (a swap, a shift, an existing subfolder). Each case
// lays out a folder where every file holds its own name, runs one command of either page, and says what the
// folder, the log, "Défaire" and the preview must show.
#pragma once

#include "tests/support/temp_folder.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kalvisto::testing {

using LogLines = std::vector<std::string>;
// A folder's entries as TempFolder::tree() gives them.
using FolderTree = std::map<std::string, std::string>;

// Page "Renomme"'s fields as the user types them, digit counts as picked (1 to 9).
struct RenommeTyped {
    std::string debut1, valIni1, valFin1;
    int nbChi1;
    std::string fin1, debut2, valIni2;
    int nbChi2;
    std::string fin2;
};

// Page "Numérote"'s fields, and its source list in its order.
struct NumeroteTyped {
    std::string debut, valIni;
    int nbChi;
    std::string fin;
    std::vector<std::string> source;
};

struct NameLossCase {
    std::string what;
    std::vector<std::string> files; // each holding its own name, the command's and those outside it alike
    std::vector<std::string> folders;
    std::optional<RenommeTyped> renomme;
    std::optional<NumeroteTyped> numerote;
    // The new name the command means for each of its files that is there, by old name.
    std::map<std::string, std::string> meant;
    // Where each file that leaves its old name ends, by old name: its new name, or its temporary name where
    // another program took both of its names between the phases.
    std::map<std::string, std::string> ends;
    LogLines log; // "@" before a name stands for the folder's path and its separator
    bool undo = false; // whether "Défaire" has something to undo afterwards
    // What page "Aperçu" shows before the press: one letter a row (see kMarkLetters) and the summary.
    std::string marks;
    std::string summary;
    // What another program does to the folder when phase two starts, its files holding "foreign...". Only a
    // test that runs the commands below the window can act there; the preview cannot foresee it.
    std::function<void(const TempFolder&)> betweenPhases = nullptr;
};

// One letter for each mark of a row of the preview, in the order of kalvisto::EntryMark.
inline constexpr char kMarkLetters[] = "MTWFOLPDN";

[[nodiscard]] const std::vector<NameLossCase>& nameLossCases();

// The failure blocks of each page's two phases, with "@" before the names.
[[nodiscard]] LogLines renommeBlock(bool phaseTwo, const std::string& first, const std::string& second);
[[nodiscard]] LogLines numeroteBlock(bool phaseTwo, const std::string& first, const std::string& second);
[[nodiscard]] LogLines joined(std::initializer_list<LogLines> parts);

// Every file of the case holding its own name, and its folders.
void layOut(const TempFolder& folder, const NameLossCase& c);
// A line of a case with the folder's path and its separator for its "@".
[[nodiscard]] std::string inFolder(const TempFolder& folder, const std::string& line);
[[nodiscard]] LogLines inFolder(const TempFolder& folder, const LogLines& lines);
// The folder after the command, from the folder before it: each file that leaves its old name under the name
// it ends under.
[[nodiscard]] FolderTree treeAfter(FolderTree before, const NameLossCase& c);
// The first file under neither its old name (the name it holds) nor the new name the command meant for it,
// as "<old> is now <name>"; empty when there is none.
[[nodiscard]] std::string misplacedFile(const TempFolder& folder, const NameLossCase& c);

} // namespace kalvisto::testing
