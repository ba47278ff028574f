// The names Kalvisto gives to files and the paths it hands to the renamer, and the one rule by which the
// numbers typed into the fields become numbers. Pure text functions: nothing here touches the file system.
#pragma once

#include "engine/file_system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvisto {

// One family of numbered names: Debut + number padded to NbChi digits + Fin.
struct NamePattern {
    std::string Debut;
    std::uint8_t NbChi = 0;
    std::string Fin;
};

inline constexpr std::string_view kTemporarySuffix = ".temp";
inline constexpr std::string_view kKeepOldName = "*";
inline constexpr std::string_view kKeepOwnExtension = ".*";

// The decimal form of number, with "0" put in front until it has nbChi characters; never cut.
[[nodiscard]] std::string numberText(std::uint64_t number, std::uint8_t nbChi);

// Debut + numberText(number, NbChi) + Fin. A "/" or "\" typed into Debut or Fin is the user's way of
// pointing into a subfolder, so both become the platform's separator here (see typedSeparators).
[[nodiscard]] std::string numberedName(const NamePattern& pattern, std::uint64_t number);

// With Fin exactly "*": Debut + number text + "-" + oldName, the old name kept byte for byte as the file
// system gave it. With a Fin that ends in ".*" (other than the lone "*"): Debut + number text + Fin without
// its ".*" + oldName's own extension, letter case kept, none for a name without one ("_nice.*" numbers
// "IMG_4501.CR2" as "...001_nice.CR2"). Any other Fin gives the plain numbered name.
[[nodiscard]] std::string numberedNameKeepingOld(
    const NamePattern& pattern, std::uint64_t number, std::string_view oldName);

// The same two names appended to out, whose storage is reused: a batch builds millions of them.
void appendNumberedName(std::string& out, const NamePattern& pattern, std::uint64_t number);
void appendNumberedNameKeepingOld(
    std::string& out, const NamePattern& pattern, std::uint64_t number, std::string_view oldName);

// The extension of a file name: from its last dot on, the dot included ("IMG_4501.CR2.xmp" gives ".xmp");
// empty for a name with no dot after its first character.
[[nodiscard]] std::string_view extensionOf(std::string_view name);

// The name without its extension ("2024.06.01 plage.JPG" gives "2024.06.01 plage").
[[nodiscard]] std::string_view stemOf(std::string_view name);

// name + ".temp".
[[nodiscard]] std::string temporaryName(std::string_view name);

// The separator between a folder and a name on this platform is kSeparator (engine/file_system.h).

// A text typed by the user with every "/" and "\" turned into the platform's separator.
[[nodiscard]] std::string typedSeparators(std::string_view typed);

// folder + separator + name, nothing removed (a folder ending in a separator gives a doubled one, which file
// systems accept). Where both "/" and "\" separate (Windows), every one of them in the whole text becomes
// "\". Elsewhere "\" is an ordinary character of a file or folder name, so the folder and the name are used
// exactly as they are: only what the user typed into a name part (numberedName) turns into a separator.
[[nodiscard]] std::string path(std::string_view folder, std::string_view name);

// The same, written into out, whose storage is reused: a batch builds millions of paths.
void appendPath(std::string& out, std::string_view folder, std::string_view name);

enum class NumberKind { Unsigned32, Signed32 };

// Reads a whole number typed by the user: at most 255 bytes; leading blanks and tabs; one optional sign;
// an optional base mark ("$", "x", "X", "0x", "0X" hexadecimal, "%" binary, "&" octal); then digits of that
// base to the very end. Unsigned32 takes 0 to 4294967295 and refuses any minus sign. Signed32 takes
// -2147483648 to 2147483647 in base ten; with a base mark any value up to FFFFFFFF, read as a 32-bit
// two's-complement pattern and negated when a minus stands in front. std::nullopt for a rejected text.
[[nodiscard]] std::optional<std::int64_t> readWholeNumber(std::string_view text, NumberKind kind);

} // namespace kalvisto
