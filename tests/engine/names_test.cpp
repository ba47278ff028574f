// The name functions and the reader of typed numbers, as tables of literal cases.
#include "engine/names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using kalvisto::NamePattern;
using kalvisto::NumberKind;

// The cases show that numberText pads with leading zeros up to nbChi digits and never drops a
// digit. So 1234 with 3 stays "1234", and a width of 0 adds nothing, as 12 gives "12".
TEST(NumberText, PadsButNeverCuts)
{
    struct Case {
        std::uint64_t number;
        // nbChi is the least number of digits to write. As a uint8_t it ranges from 0 to 255.
        std::uint8_t nbChi;
        const char* expected;
    };
    const Case cases[] = {
        { 5, 1, "5" },
        { 5, 4, "0005" },
        { 100, 2, "100" },
        { 1234, 3, "1234" },
        { 7, 3, "007" },
        { 0, 1, "0" },
        { 0, 9, "000000000" },
        { 4294967295u, 9, "4294967295" },
        { 4294967296u, 1, "4294967296" }, // numbering counts past 32 bits
        { 12, 0, "12" },
    };
    // SCOPED_TRACE with the expected text names the row that failed, which the loop alone would
    // not show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(kalvisto::numberText(c.number, c.nbChi), c.expected);
    }
}

// numberedName writes the pattern's start, then the zero-padded number, then its end, with nothing
// trimmed or changed in case. For example, {"Im-", 3, ".jpg"} with 12 gives "Im-" + "012" +
// ".jpg".
TEST(NumberedName, JoinsStartNumberAndEnd)
{
    struct Case {
        // The pattern is given in brace order as start text, digit count and end text, as the
        // expected results show.
        NamePattern pattern;
        std::uint64_t number;
        const char* expected;
    };
    const Case cases[] = {
        { { "Im-", 3, ".jpg" }, 12, "Im-012.jpg" }, { { "no-", 4, "_tn.jpg" }, 100, "no-0100_tn.jpg" },
        { { "thumbs_no-", 3, ".jpg" }, 106, "thumbs_no-106.jpg" }, { { "", 3, "" }, 7, "007" },
        { { " a ", 1, " b " }, 5, " a 5 b " }, // blanks kept, nothing trimmed
        { { "Été-", 2, ".JPG" }, 3, "Été-03.JPG" },
        { { "", 3, "*" }, 1, "001*" }, // "*" means nothing special outside numbering
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(kalvisto::numberedName(c.pattern, c.number), c.expected);
        // Starting from text that is not empty checks two things: appendNumberedName adds after
        // what is there instead of replacing it, and it adds exactly what numberedName returns.
        std::string appended = "kept|";
        kalvisto::appendNumberedName(appended, c.pattern, c.number);
        EXPECT_EQ(appended, std::string("kept|") + c.expected);
    }
}

// Every "/" and "\" typed in the pattern's start and end becomes kSeparator. The number between
// them, 7 padded to "07", is left as it is.
TEST(NumberedName, TypedSeparatorsPointIntoSubfolders)
{
    const char separator = kalvisto::kSeparator;
    // The expected text is built from kSeparator, so the same case holds whichever separator the
    // build uses.
    const std::string expected
        = std::string("sub") + separator + "deep" + separator + "07" + separator + "x.jpg";
    // The start "sub/deep\\" ends in a separator, so the padded number becomes a component of its
    // own before "x.jpg".
    EXPECT_EQ(kalvisto::numberedName({ "sub/deep\\", 2, "/x.jpg" }, 7), expected);
    EXPECT_EQ(kalvisto::typedSeparators("a/b\\c"), std::string("a") + separator + "b" + separator + "c");
}

// Only an end that is exactly "*" adds "-" and the whole old name after the number. Only an end
// ending in ".*" puts the old name's extension in place of the "*". Any other end, such as " *",
// "**" or "*.jpg", is copied as it stands.
TEST(NumberedNameKeepingOld, OnlyAStarAloneKeepsTheOldNameAndDotStarItsExtension)
{
    struct Case {
        NamePattern pattern;
        std::uint64_t number;
        const char* oldName;
        const char* expected;
    };
    // The extension is what follows the old name's last dot, with the dot. So "IMG_1.CR2.xmp"
    // gives ".xmp" and "2024.06.01 plage.JPG" gives ".JPG". A name with no dot, like "LISEZMOI",
    // gives nothing, so "_nice.*" then leaves "_nice". In "*.*" only the last ".*" is replaced.
    const Case cases[] = {
        { { "", 3, "*" }, 1, "Im_014.jpg", "001-Im_014.jpg" },
        { { "Im-", 3, ".jpg" }, 12, "whatever.png", "Im-012.jpg" },
        { { "x", 2, "*" }, 2147483648u, "a.jpg", "x2147483648-a.jpg" },
        { { "", 1, " *" }, 4, "a.jpg", "4 *" },
        { { "", 1, "**" }, 4, "a.jpg", "4**" },
        { { "", 1, "*.jpg" }, 4, "a.jpg", "4*.jpg" },
        { { "", 1, "" }, 4, "a.jpg", "4" },
        // A Fin ending in ".*" keeps each file's own extension, letter case included.
        { { "Vacances-", 3, ".*" }, 1, "IMG_4501.CR2", "Vacances-001.CR2" },
        { { "Vacances-", 3, ".*" }, 2, "DSC_0001.JPG", "Vacances-002.JPG" },
        { { "Vacances-", 3, "_nice.*" }, 1, "IMG_4501.CR2", "Vacances-001_nice.CR2" },
        { { "Vacances-", 3, ".*" }, 3, "LISEZMOI", "Vacances-003" },
        { { "Vacances-", 3, "_nice.*" }, 3, "LISEZMOI", "Vacances-003_nice" },
        { { "", 2, ".*" }, 7, "2024.06.01 plage.JPG", "07.JPG" },
        { { "", 2, ".*" }, 7, "IMG_1.CR2.xmp", "07.xmp" },
        { { "", 2, "*.*" }, 7, "a.jpg", "07*.jpg" },
        { { "", 2, ".*.jpg" }, 7, "a.png", "07.*.jpg" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(kalvisto::numberedNameKeepingOld(c.pattern, c.number, c.oldName), c.expected);
        std::string appended = "kept|";
        kalvisto::appendNumberedNameKeepingOld(appended, c.pattern, c.number, c.oldName);
        EXPECT_EQ(appended, std::string("kept|") + c.expected);
    }
}

// The pattern's text goes through separator conversion, but the old name does not. Its backslash
// and its 0xff byte reach the result after "03-" unchanged.
TEST(NumberedNameKeepingOld, UsesTheOldNameByteForByte)
{
    // An old name comes from the file system: a "\" in it (an ordinary character on POSIX) and bytes that
    // are not UTF-8 stay exactly as they are.
    const std::string oldName = "a\\b\xff.jpg";
    EXPECT_EQ(kalvisto::numberedNameKeepingOld({ "", 2, "*" }, 3, oldName), "03-" + oldName);
}

// temporaryName appends ".temp" and nothing else, so an empty name gives ".temp" alone.
TEST(TemporaryName, AppendsTheSuffix)
{
    EXPECT_EQ(kalvisto::temporaryName("Im-012.jpg"), "Im-012.jpg.temp");
    EXPECT_EQ(kalvisto::temporaryName(""), ".temp");
}

// path puts one separator between folder and name and removes none already there. A folder that
// ends in a separator therefore gives a doubled one, as "/" with "x.jpg" gives "//x.jpg". Only the
// Windows cases turn every "/" into "\".
TEST(Path, JoinsFolderAndNameWithNothingRemoved)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    };
#ifdef _WIN32
    // Both "/" and "\" separate, so every one of them in the whole text becomes "\", and none is removed.
    const Case cases[] = {
        { "C:\\Users\\Orlem\\Images", "a/b.jpg", "C:\\Users\\Orlem\\Images\\a\\b.jpg" },
        { "C:\\Users\\Orlem\\Images", "b.jpg", "C:\\Users\\Orlem\\Images\\b.jpg" },
        { "C:\\Users\\Orlem\\Images", "a\\b.jpg", "C:\\Users\\Orlem\\Images\\a\\b.jpg" },
        { "C:\\", "x.jpg", "C:\\\\x.jpg" },
        { "C:/", "x.jpg", "C:\\\\x.jpg" },
        { "C:/photos", "x.jpg", "C:\\photos\\x.jpg" },
        { "C:/photos/", "x/", "C:\\photos\\\\x\\" },
        { "\\\\serveur\\images", "x.jpg", "\\\\serveur\\images\\x.jpg" },
        { "//serveur/images", "été.jpg", "\\\\serveur\\images\\été.jpg" },
    };
#else
    // Here "\" is an ordinary character of file and folder names, so neither side is converted.
    const Case cases[] = {
        { "/home/orlem/Images", "b.jpg", "/home/orlem/Images/b.jpg" },
        { "/home/orlem/Images", "a/b.jpg", "/home/orlem/Images/a/b.jpg" },
        { "/home/orlem/Images", "a\\b.jpg", "/home/orlem/Images/a\\b.jpg" },
        { "/home/or\\lem", "x.jpg", "/home/or\\lem/x.jpg" },
        { "/", "x.jpg", "//x.jpg" },
        { "/photos/", "x.jpg", "/photos//x.jpg" },
    };
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(kalvisto::path(c.folder, c.name), c.expected);
        std::string appended = "kept|";
        kalvisto::appendPath(appended, c.folder, c.name);
        EXPECT_EQ(appended, std::string("kept|") + c.expected);
    }
}

// readWholeNumber returns the value, or nullopt for any text it refuses. The text must be leading
// blanks or tabs, at most one sign, an optional base mark, at least one digit of that base, and
// nothing after.
TEST(ReadWholeNumber, FollowsTheRuleForTypedNumbers)
{
    // The name rejected lets each row read as either an accepted value or a refusal.
    constexpr std::nullopt_t rejected = std::nullopt;
    struct Case {
        std::string text;
        NumberKind kind;
        std::optional<std::int64_t> expected;
    };
    // Unsigned32 accepts 0 to 4294967295 and refuses any minus, even "-0".
    const auto U = NumberKind::Unsigned32;
    // Signed32 accepts -2147483648 to 2147483647 in decimal. With a base mark the digits form a
    // 32-bit pattern: "$FFFFFFFF" gives -1, and a minus then negates it, so "-$FFFFFFFF" gives 1.
    const auto S = NumberKind::Signed32;
    // The marks are "$", "0x", "0X", "x" and "X" for base sixteen, "%" for two and "&" for eight.
    // A mark may follow the sign but not a zero, so "00x1F" is refused. Zeros after the mark are
    // allowed, so "$000000000FF" is 255.
    const Case cases[] = {
        // Decimal, blanks, tabs and signs.
        { "7", U, 7 },
        { "  7", U, 7 },
        { "\t7", U, 7 },
        { " \t 7", U, 7 },
        { "+7", U, 7 },
        { "007", U, 7 },
        { "0", U, 0 },
        { "+0", U, 0 },
        { "4294967295", U, 4294967295 },
        { "00000000004294967295", U, 4294967295 },
        { "4294967296", U, rejected },
        { "99999999999999999999", U, rejected },
        { "-0", U, rejected },
        { "-7", U, rejected },
        { " -7", U, rejected },
        { "7 ", U, rejected },
        { "\n7", U, rejected }, // only blanks and tabs are skipped
        { "7\n", U, rejected },
        { "1.5", U, rejected },
        { "1,5", U, rejected },
        { "12a", U, rejected },
        { "", U, rejected },
        { "   ", U, rejected },
        { "+", U, rejected },
        { "-", S, rejected },
        { "++7", U, rejected },
        { "+ 7", U, rejected }, // nothing is skipped after the sign
        { "+-7", S, rejected },
        { "7+", U, rejected },
        { "1 000", U, rejected },
        { "\xef\xbc\x97", U, rejected }, // a full-width seven
        { "7\xc2\xa0", U, rejected }, // followed by a no-break space
        { "\xc2\xa0"
          "7",
            U, rejected },
        // Base marks.
        { "$FF", U, 255 },
        { "$ff", U, 255 },
        { "0x1F", U, 31 },
        { "0X1f", U, 31 },
        { "x1F", U, 31 },
        { "X1F", U, 31 },
        { "+$10", U, 16 },
        { " $FFFFFFFF", U, 4294967295 },
        { "$100000000", U, rejected },
        { "$000000000FF", U, 255 },
        { "%101", U, 5 },
        { "%11111111111111111111111111111111", U, 4294967295 },
        { "%111111111111111111111111111111111", U, rejected },
        { "%102", U, rejected },
        { "&17", U, 15 },
        { "&37777777777", U, 4294967295 },
        { "&18", U, rejected },
        { "$", U, rejected },
        { "0x", U, rejected },
        { "%", U, rejected },
        { "&", U, rejected },
        { "$G", U, rejected },
        { "$-1", S, rejected },
        { "0012", U, 12 }, // a leading zero is a digit, not an octal mark
        { "00x1F", U, rejected },
        { "0xx1", U, rejected },
        { "-$1", U, rejected },
        // Signed, base ten.
        { "-7", S, -7 },
        { "7", S, 7 },
        { "-0", S, 0 },
        { "  -12", S, -12 },
        { "2147483647", S, 2147483647 },
        { "-2147483648", S, -2147483648LL },
        { "2147483648", S, rejected },
        { "-2147483649", S, rejected },
        { "4294967295", S, rejected },
        // Signed with a base mark: a 32-bit two's-complement pattern, negated after a minus.
        { "$FFFFFFFF", S, -1 },
        { "0xFFFFFFFE", S, -2 },
        { "$80000000", S, -2147483648LL },
        { "$7FFFFFFF", S, 2147483647 },
        { "-$1", S, -1 },
        { "-$FFFFFFFF", S, 1 },
        { "-$80000000", S, -2147483648LL },
        { "&37777777777", S, -1 },
        { "%10000000000000000000000000000000", S, -2147483648LL },
        { "$100000000", S, rejected },
    };
    for (const auto& c : cases) {
        // The trace quotes the text and names the kind, because several rows differ only in blanks
        // or in kind.
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << (c.kind == U ? "unsigned" : "signed"));
        EXPECT_EQ(kalvisto::readWholeNumber(c.text, c.kind), c.expected);
    }
}

// The 255-byte limit counts the whole text, blanks included. 254 zeros and a "7" read as 7, and
// one more zero is refused. In the same way, 254 blanks and a "7" pass, while 255 blanks and a "7"
// fail.
TEST(ReadWholeNumber, RejectsTextsLongerThan255BytesWithoutCuttingThem)
{
    for (const auto kind : { NumberKind::Unsigned32, NumberKind::Signed32 }) {
        // longest is exactly 255 bytes, the longest text still read.
        const std::string longest = std::string(254, '0') + "7";
        EXPECT_EQ(kalvisto::readWholeNumber(longest, kind), 7);
        EXPECT_EQ(kalvisto::readWholeNumber(std::string(254, ' ') + "7", kind), 7);
        EXPECT_EQ(kalvisto::readWholeNumber("0" + longest, kind), std::nullopt);
        EXPECT_EQ(kalvisto::readWholeNumber(std::string(255, ' ') + "7", kind), std::nullopt);
    }
}

} // namespace
