// Files that belong together by their names: the files of one type (same extension), and the files a camera
// writes for one picture (its companions). Plain text rules over names; nothing here touches the file system.
#pragma once

#include "engine/names.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

// A name's extension and its stem are engine/names.h's extensionOf and stemOf: the stem ends at the last dot.

// The positions of names whose extension is the one of names[at], letter case of ASCII letters ignored
// (".JPG" and ".jpg" are one type; names without an extension are one type too). Ascending; empty when at
// is beyond the names.
[[nodiscard]] std::vector<std::size_t> positionsWithExtensionOf(
    const std::vector<std::string>& names, std::size_t at);

// One file a numbering renames: a source entry, or a companion that an entry brings.
struct NumberedFile {
    std::size_t entry = 0; // into NumberingPlan::entries: the file takes that entry's number
    std::string name; // the file's name now
    bool companion = false;
};

// What a numbering renames, in its order.
struct NumberingPlan {
    // The source entries that take a number, in source order: entry I takes the initial value + I. A source
    // entry that an earlier entry brought as its companion takes none: its file is numbered once.
    std::vector<std::string> entries;
    std::vector<std::size_t> sourcePositions; // the source position of each entry
    // Each entry followed by its companions, if any: the batch's order.
    std::vector<NumberedFile> files;
};

// The plan of a numbering of source. Without folderNames, every source entry alone, in its place. With the
// names of the working folder, each entry brings the files of the folder that are not already numbered
// and that
// - share its stem and differ only by extension: "IMG_4501.CR2" and "IMG_4501.xmp" for "IMG_4501.JPG";
// - or are the entry's name, or such a companion's name, with one more extension: "IMG_4501.JPG.xmp",
//   "IMG_4501.CR2.xmp".
// Letter case of ASCII letters is ignored in those comparisons ("img_4501.JPG" brings "IMG_4501.cr2"), and
// a name equal to the entry's but for letter case is another picture, not a companion. Names ending in
// ".temp" are a batch's own and never companions. The companions of an entry come in the folder names'
// order. One reading of the names, whatever the size of the source.
[[nodiscard]] NumberingPlan planNumbering(
    const std::vector<std::string>& source, const std::vector<std::string>* folderNames);

// The new name of a companion: the new name numbering gives its entry (engine/names.h's numbered name with
// the old name kept), with the extension of that new name (after the number, from its last dot) replaced by
// what the companion's name adds to the entry's stem: with Fin ".jpg", entry "IMG_4501.JPG" and companion
// "IMG_4501.CR2.xmp", "...001.CR2.xmp".
void appendCompanionName(std::string& out, const NamePattern& pattern, std::uint64_t number,
    std::string_view entryName, std::string_view companionName);

} // namespace kalvisto
