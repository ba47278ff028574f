// Fuzzes the reader of typed numbers against a second reading of the same rule, written apart from the
// first and as plainly as the rule reads: cut the text into its blanks, sign, base mark and digits, then
// check the digits and their count before any arithmetic. Any text, in both kinds: the two must agree on
// whether it is a number and on its value, and an accepted value must lie in its kind's range.
#include "engine/names.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using kalvisto::NumberKind;

namespace {

constexpr std::int64_t kTwoTo31 = std::int64_t { 1 } << 31;
constexpr std::int64_t kTwoTo32 = std::int64_t { 1 } << 32;

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The digit's value in base sixteen, letters in either case; -1 for any other byte.
int hexDigit(char c)
{
    constexpr std::string_view upper = "0123456789ABCDEF";
    constexpr std::string_view lower = "0123456789abcdef";
    if (const auto at = upper.find(c); at != std::string_view::npos)
        return static_cast<int>(at);
    if (const auto at = lower.find(c); at != std::string_view::npos)
        return static_cast<int>(at);
    return -1;
}

std::optional<std::int64_t> simpleReading(std::string_view text, NumberKind kind)
{
    if (text.empty() || text.size() > 255)
        return std::nullopt;
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);

    const bool minus = startsWith(rest, "-");
    if (minus || startsWith(rest, "+"))
        rest.remove_prefix(1);
    if (minus && kind == NumberKind::Unsigned32)
        return std::nullopt;

    int base = 10;
    if (startsWith(rest, "0x") || startsWith(rest, "0X")) {
        base = 16;
        rest.remove_prefix(2);
    } else if (startsWith(rest, "$") || startsWith(rest, "x") || startsWith(rest, "X")) {
        base = 16;
        rest.remove_prefix(1);
    } else if (startsWith(rest, "%")) {
        base = 2;
        rest.remove_prefix(1);
    } else if (startsWith(rest, "&")) {
        base = 8;
        rest.remove_prefix(1);
    }
    const bool marked = base != 10;

    if (rest.empty())
        return std::nullopt;
    for (const char c : rest) {
        const int digit = hexDigit(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
    }
    // Leading zeros change nothing; one digit stays.
    while (rest.size() > 1 && rest.front() == '0')
        rest.remove_prefix(1);
    // FFFFFFFF, the largest value any kind takes, has 32 binary, 11 octal, 10 decimal or 8 hex digits.
    const std::size_t longest = base == 2 ? 32 : base == 8 ? 11 : base == 10 ? 10 : 8;
    if (rest.size() > longest)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : rest)
        value = value * base + hexDigit(c);
    if (value >= kTwoTo32)
        return std::nullopt;

    if (kind == NumberKind::Unsigned32)
        return value;
    if (!marked) {
        if (value > (minus ? kTwoTo31 : kTwoTo31 - 1))
            return std::nullopt;
        return minus ? -value : value;
    }
    // A 32-bit pattern, negated in 32 bits when a minus stands in front.
    std::int64_t pattern = value >= kTwoTo31 ? value - kTwoTo32 : value;
    if (minus)
        pattern = -pattern;
    if (pattern == kTwoTo31)
        pattern = -kTwoTo31;
    return pattern;
}

std::string shown(const std::optional<std::int64_t>& value)
{
    return value ? std::to_string(*value) : std::string("rejected");
}

void check(std::string_view text, NumberKind kind)
{
    const std::optional<std::int64_t> read = kalvisto::readWholeNumber(text, kind);
    const std::optional<std::int64_t> expected = simpleReading(text, kind);
    const char* kindName = kind == NumberKind::Unsigned32 ? "unsigned" : "signed";
    if (read != expected) {
        std::fprintf(stderr, "%s reading of \"%.*s\": %s, expected %s\n", kindName,
            static_cast<int>(text.size()), text.data(), shown(read).c_str(), shown(expected).c_str());
        std::abort();
    }
    if (!read)
        return;
    const bool inRange = kind == NumberKind::Unsigned32 ? *read >= 0 && *read < kTwoTo32
                                                        : *read >= -kTwoTo31 && *read < kTwoTo31;
    if (!inRange) {
        std::fprintf(stderr, "%s reading gave %s, out of range\n", kindName, shown(read).c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text, NumberKind::Unsigned32);
    check(text, NumberKind::Signed32);
    return 0;
}
