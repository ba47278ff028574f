// Numbered names, temporary names, paths and the reader of typed numbers.
#include "names.h"

#include <charconv>

namespace kalvisto {

namespace {

// Texts longer than this are refused before any byte is read, so the digit loop never sees more
// than 255 bytes.
constexpr std::size_t kLongestNumberText = 255;

// Every "/" and "\" becomes kSeparator and every other byte is copied as it is, so a separator
// typed into a name part points into a subfolder.
void appendTyped(std::string& out, std::string_view typed)
{
    for (const char c : typed)
        out.push_back(c == '/' || c == '\\' ? kSeparator : c);
}

// Zeros go in front only up to nbChi characters: 7 with nbChi 3 gives "007", while 12345 with
// nbChi 3 stays "12345".
void appendNumberText(std::string& out, std::uint64_t number, std::uint8_t nbChi)
{
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    (void)error; // 24 characters always hold a 64-bit number.
    const auto length = static_cast<std::size_t>(end - digits);
    if (length < nbChi)
        out.append(nbChi - length, '0');
    out.append(digits, length);
}

// The value of one digit in base, or -1 when the byte is no digit of that base.
int digitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    // A digit valid in hexadecimal is refused when it is too large for the base: 'F' in base 8
    // gives 15, which is not below 8, so -1; '2' in base 2 gives -1 too.
    return value < base ? value : -1;
}

} // namespace

std::string numberText(std::uint64_t number, std::uint8_t nbChi)
{
    std::string text;
    appendNumberText(text, number, nbChi);
    return text;
}

void appendNumberedName(std::string& out, const NamePattern& pattern, std::uint64_t number)
{
    appendTyped(out, pattern.Debut);
    appendNumberText(out, number, pattern.NbChi);
    appendTyped(out, pattern.Fin);
}

void appendNumberedNameKeepingOld(
    std::string& out, const NamePattern& pattern, std::uint64_t number, std::string_view oldName)
{
    const std::string_view fin(pattern.Fin);
    // The lone "*" is checked first. A Fin of ".*" alone reaches the next branch and leaves only
    // the old extension after the number.
    if (fin == kKeepOldName) {
        appendTyped(out, pattern.Debut);
        appendNumberText(out, number, pattern.NbChi);
        out.push_back('-');
        out.append(oldName);
    } else if (fin.ends_with(kKeepOwnExtension)) {
        appendTyped(out, pattern.Debut);
        appendNumberText(out, number, pattern.NbChi);
        // The part of Fin before ".*" goes through appendTyped and may hold separators. The old
        // extension is appended raw: "_nice.*" loses two bytes and keeps "_nice".
        appendTyped(out, fin.substr(0, fin.size() - kKeepOwnExtension.size()));
        out.append(extensionOf(oldName));
    } else {
        appendNumberedName(out, pattern, number);
    }
}

std::string_view extensionOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 is a hidden name such as ".bashrc", which has no extension, so its stem
    // is the whole name. "IMG.CR2" has its dot at 3 and gives ".CR2".
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot);
}

std::string_view stemOf(std::string_view name)
{
    return name.substr(0, name.size() - extensionOf(name).size());
}

std::string numberedName(const NamePattern& pattern, std::uint64_t number)
{
    std::string name;
    // Ten bytes are reserved for the number text. A wider number only makes the string grow.
    name.reserve(pattern.Debut.size() + pattern.Fin.size() + 10);
    appendNumberedName(name, pattern, number);
    return name;
}

std::string numberedNameKeepingOld(const NamePattern& pattern, std::uint64_t number, std::string_view oldName)
{
    std::string name;
    // This is eleven bytes rather than ten because the "-" that comes before a kept old name also
    // needs room.
    name.reserve(pattern.Debut.size() + pattern.Fin.size() + oldName.size() + 11);
    appendNumberedNameKeepingOld(name, pattern, number, oldName);
    return name;
}

std::string temporaryName(std::string_view name)
{
    std::string temporary;
    temporary.reserve(name.size() + kTemporarySuffix.size());
    temporary.append(name);
    temporary.append(kTemporarySuffix);
    return temporary;
}

std::string typedSeparators(std::string_view typed)
{
    std::string out;
    out.reserve(typed.size());
    appendTyped(out, typed);
    return out;
}

void appendPath(std::string& out, std::string_view folder, std::string_view name)
{
    // The test is decided at compile time, so on a platform where "\" is an ordinary character the
    // folder and name bytes are never rewritten.
    if constexpr (kBackslashSeparates) {
        appendTyped(out, folder);
        out.push_back(kSeparator);
        appendTyped(out, name);
    } else {
        out.append(folder);
        out.push_back(kSeparator);
        out.append(name);
    }
}

std::string path(std::string_view folder, std::string_view name)
{
    std::string out;
    out.reserve(folder.size() + name.size() + 1);
    appendPath(out, folder, name);
    return out;
}

std::optional<std::int64_t> readWholeNumber(std::string_view text, NumberKind kind)
{
    if (text.empty() || text.size() > kLongestNumberText)
        return std::nullopt;

    std::size_t at = 0;
    // Only leading blanks are skipped. A trailing blank is no digit, so "12 " is refused.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;

    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Even "-0" is refused for Unsigned32.
    if (negative && kind == NumberKind::Unsigned32)
        return std::nullopt;

    int base = 10;
    if (at < text.size()) {
        const char mark = text[at];
        // A lone "0" is not a mark: it is read as a decimal digit, and "0x" needs a byte after the
        // "0".
        if (mark == '$' || mark == 'x' || mark == 'X') {
            base = 16;
            ++at;
        } else if (mark == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
            base = 16;
            at += 2;
        } else if (mark == '%') {
            base = 2;
            ++at;
        } else if (mark == '&') {
            base = 8;
            ++at;
        }
    }
    // A sign or base mark with no digits after it, such as "-" or "$", is refused here.
    if (at == text.size())
        return std::nullopt;

    // The largest magnitude each kind admits; checked after every digit so 255 digits never overflow.
    std::uint64_t limit = 0xFFFFFFFFu;
    // With a base mark, Signed32 keeps the full 32-bit limit, so "$FFFFFFFF" passes this check.
    if (kind == NumberKind::Signed32 && base == 10)
        limit = negative ? 2147483648u : 2147483647u;

    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        if (digit < 0)
            return std::nullopt;
        // Before this step the value is at most 0xFFFFFFFF, so multiplying by 16 and adding 15
        // still fits in 64 bits.
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > limit)
            return std::nullopt;
    }

    if (kind == NumberKind::Unsigned32)
        return static_cast<std::int64_t>(value);
    if (base == 10)
        return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);

    // With a base mark the digits are a 32-bit pattern; negating the most negative one gives it back,
    // as 32-bit arithmetic does.
    const auto pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (!negative)
        return pattern;
    // "-$FFFFFFFF" gives pattern -1, and 0u minus 0xFFFFFFFF wraps to 1, so it returns 1.
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(pattern));
}

} // namespace kalvisto
