// The flat table of texts that the plan of a batch finds its paths and a folder's names in.
#include "engine/text_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kalvisto::TextIndex;

TEST(TextIndex, NumbersEachTextOnceInTheOrderItCameAndFindsItThroughEveryGrowth)
{
    // Texts that share starts, ends and lengths, the empty one among them, and enough of them to grow the
    // table many times over from its first size, with and without room made beforehand.
    std::vector<std::string> texts { "", "a", "ab", "ba", "/photos/a.jpg", "/photos/a.jpg.temp" };
    for (int number = 0; number < 5000; ++number)
        texts.push_back("/photos/IMG_" + std::to_string(number) + ".JPG");
    for (const bool reserved : { false, true }) {
        SCOPED_TRACE(reserved ? "room made" : "no room made");
        TextIndex index;
        if (reserved)
            index.reserve(texts.size(), 16);
        for (std::size_t number = 0; number < texts.size(); ++number) {
            const auto [given, added] = index.add(texts[number]);
            ASSERT_TRUE(added) << texts[number];
            ASSERT_EQ(given, number) << texts[number];
        }
        ASSERT_EQ(index.size(), texts.size());
        for (std::size_t number = 0; number < texts.size(); ++number) {
            EXPECT_EQ(index.find(texts[number]), number) << texts[number];
            EXPECT_EQ(index.text(static_cast<std::uint32_t>(number)), texts[number]);
            const auto [given, added] = index.add(texts[number]);
            EXPECT_FALSE(added) << texts[number];
            EXPECT_EQ(given, number) << texts[number];
        }
        EXPECT_EQ(index.size(), texts.size());
        for (const char* missing : { "b", "/photos/a.jp", "/photos/a.jpgx", "/photos/IMG_5000.JPG", " " })
            EXPECT_EQ(index.find(missing), TextIndex::kNoText) << missing;
    }
    EXPECT_EQ(TextIndex().find(""), TextIndex::kNoText);
}

} // namespace
