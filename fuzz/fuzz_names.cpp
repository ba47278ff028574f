// Fuzzes the builders of names and paths with any texts, any digit count and any number: what each one
// promises must hold byte for byte. The number text is digits only, padded to the digit count and never
// cut, and reads back through the number reader as the same number wherever that number is in the kind's
// range; the names are the typed parts with their separators turned, around that text; the old name kept
// by "*" and the folder and name of a path are never changed; the appending forms leave what came before.
#include "engine/names.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

using kalvisto::NamePattern;
using kalvisto::NumberKind;

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

void checkNumberText(std::uint64_t number, std::uint8_t nbChi)
{
    const std::string text = kalvisto::numberText(number, nbChi);
    const std::string plain = std::to_string(number);
    require(std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }),
        "number text is digits only");
    require(text.size() == std::max<std::size_t>(nbChi, plain.size()), "number text is padded, never cut");
    require(text.substr(text.size() - plain.size()) == plain, "number text ends with the plain number");
    require(text.find_first_not_of('0') == std::string::npos
            || text.find_first_not_of('0') == text.size() - plain.size(),
        "only zeros pad the number text");

    const std::optional<std::int64_t> unsignedValue = kalvisto::readWholeNumber(text, NumberKind::Unsigned32);
    const std::optional<std::int64_t> signedValue = kalvisto::readWholeNumber(text, NumberKind::Signed32);
    if (number <= 0xFFFFFFFFu)
        require(unsignedValue == static_cast<std::int64_t>(number), "an unsigned 32-bit number reads back");
    else
        require(!unsignedValue, "a number over 32 bits is refused");
    if (number <= 0x7FFFFFFFu)
        require(signedValue == static_cast<std::int64_t>(number), "a signed 32-bit number reads back");
    else
        require(!signedValue, "a decimal number over 2147483647 is refused as signed");
}

void checkTypedSeparators(std::string_view typed)
{
    const std::string turned = kalvisto::typedSeparators(typed);
    require(turned.size() == typed.size(), "turning separators keeps the length");
    for (std::size_t at = 0; at < typed.size(); ++at) {
        const bool separator = typed[at] == '/' || typed[at] == '\\';
        require(turned[at] == (separator ? kalvisto::kSeparator : typed[at]), "only separators are turned");
    }
}

void checkNames(
    const NamePattern& pattern, std::uint64_t number, const std::string& oldName, const std::string& before)
{
    const std::string digits = kalvisto::numberText(number, pattern.NbChi);
    const std::string debut = kalvisto::typedSeparators(pattern.Debut);
    const std::string plainName = debut + digits + kalvisto::typedSeparators(pattern.Fin);
    require(kalvisto::numberedName(pattern, number) == plainName, "numbered name");

    const bool keepOld = pattern.Fin == kalvisto::kKeepOldName;
    const bool keepExtension = !keepOld && pattern.Fin.ends_with(kalvisto::kKeepOwnExtension);
    const std::size_t dot = oldName.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : oldName.substr(dot);
    std::string keptName = plainName;
    if (keepOld)
        keptName = debut + digits + "-" + oldName;
    else if (keepExtension)
        keptName = debut + digits + kalvisto::typedSeparators(pattern.Fin.substr(0, pattern.Fin.size() - 2))
            + extension;
    require(kalvisto::numberedNameKeepingOld(pattern, number, oldName) == keptName,
        "numbered name keeping the old one");

    std::string out = before;
    kalvisto::appendNumberedName(out, pattern, number);
    require(out == before + plainName, "appended numbered name");
    out = before;
    kalvisto::appendNumberedNameKeepingOld(out, pattern, number, oldName);
    require(out == before + keptName, "appended numbered name keeping the old one");

    const std::string temporary = kalvisto::temporaryName(plainName);
    require(temporary == plainName + std::string(kalvisto::kTemporarySuffix), "temporary name");
}

void checkPath(const std::string& folder, const std::string& name, const std::string& before)
{
#ifdef _WIN32
    const std::string expected = kalvisto::typedSeparators(folder + "\\" + name);
#else
    const std::string expected = folder + "/" + name;
#endif
    require(kalvisto::path(folder, name) == expected, "path");
    std::string out = before;
    kalvisto::appendPath(out, folder, name);
    require(out == before + expected, "appended path");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    NamePattern pattern;
    pattern.NbChi = input.ConsumeIntegral<std::uint8_t>();
    // Most numbers near the edges of the two 32-bit ranges, or small; some anywhere in 64 bits.
    constexpr std::uint64_t kNear[] = { 0, 0x7FFF0000u, 0xFFFF0000u };
    const auto where = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kNear));
    const std::uint64_t number = where < std::size(kNear)
        ? kNear[where] + input.ConsumeIntegralInRange<std::uint64_t>(0, 0x20000u)
        : input.ConsumeIntegral<std::uint64_t>();
    pattern.Debut = input.ConsumeRandomLengthString(300);
    pattern.Fin = input.ConsumeRandomLengthString(300);
    const std::string oldName = input.ConsumeRandomLengthString(300);
    const std::string folder = input.ConsumeRandomLengthString(300);
    const std::string before = input.ConsumeRandomLengthString(40);

    checkNumberText(number, pattern.NbChi);
    checkTypedSeparators(pattern.Debut);
    checkNames(pattern, number, oldName, before);
    checkPath(folder, oldName, before);
    return 0;
}
