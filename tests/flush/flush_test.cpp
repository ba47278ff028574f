// What a batch has put on the medium, as a power cut would find it: on an ext4 image that
// tests/flush/mount_ext4.sh made and mounted with a commit interval longer than any test, so that the image
// holds nothing the program wrote unless the program flushed it. The image file is read byte for byte while
// it is mounted: it is what the medium holds, without the system's caches.
#include "engine/batch_journal.h"
#include "engine/batch_rename.h"
#include "engine/command_kinds.h"
#include "engine/file_system.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using kalvisto::testing::TempFolder;

std::string contentAt(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// A name as an ext4 folder holds it for a regular file: the name's length, its type, then the name itself.
// Its temporary name, which begins with it, has another length.
std::string folderEntryOf(std::string_view name)
{
    std::string entry { static_cast<char>(name.size()), '\x01' };
    entry.append(name);
    return entry;
}

// Whether the medium whose image is at image holds bytes, anywhere.
bool onTheMedium(const std::string& image, std::string_view bytes)
{
    return contentAt(image).find(bytes) != std::string::npos;
}

class Flush : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* image = std::getenv("KALVISTO_FLUSH_IMAGE");
        const char* folder = std::getenv("KALVISTO_FLUSH_DIR");
        if (!image || !folder)
            GTEST_SKIP() << "no image mounted: tests/flush/mount_ext4.sh mounts one and runs this there";
        image_ = image;
        folder_ = folder;
    }

    std::string image_;
    std::string folder_; // the image's mount point
};

// Looks at the medium at the batch's first report, which comes before its first rename.
class LookBeforeTheFirstRename final : public kalvisto::BatchProgress {
public:
    LookBeforeTheFirstRename(std::string image, std::string journals)
        : image_(std::move(image))
        , journals_(std::move(journals))
    {
    }
    bool carryOn(kalvisto::BatchPhase phase, std::uint64_t done, std::uint64_t) override
    {
        if (phase != kalvisto::BatchPhase::One || done != 0 || looked)
            return true;
        looked = true;
        const std::vector<std::string> found = kalvisto::journalsIn(journals_);
        EXPECT_EQ(found.size(), 1U);
        if (found.size() != 1)
            return true;
        const std::string bytes = contentAt(found[0]);
        EXPECT_FALSE(bytes.empty());
        bytesThere = !bytes.empty() && onTheMedium(image_, bytes);
        nameThere = onTheMedium(image_, folderEntryOf(kalvisto::nameOf(found[0])));
        return true;
    }

    bool looked = false;
    bool bytesThere = false;
    bool nameThere = false;

private:
    std::string image_;
    std::string journals_;
};

TEST_F(Flush, TheJournalIsOnTheMediumBeforeTheFirstRename)
{
    const std::string state = folder_ + "/state";
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state);
    // The photos elsewhere: the image holds the journal alone.
    const TempFolder photos;
    std::vector<kalvisto::BatchEntry> entries;
    for (const char* name : { "a.jpg", "b.jpg" }) {
        photos.write(name, name);
        const std::string final = photos.at(std::string("new-") + name);
        entries.push_back({ photos.at(name), final + ".temp", final });
    }
    const kalvisto::JournalTitle title { kalvisto::CommandKind::PatternRenaming, photos.path(), "" };
    LookBeforeTheFirstRename look(image_, state + "/kalvisto");
    kalvisto::LineLog log;

    (void)kalvisto::runJournalledBatch(
        kalvisto::EntryListBatch(std::move(entries)), log, look, kalvisto::EntryOutcomes::Forget, title);

    EXPECT_EQ(log.lines, std::vector<std::string> {});
    EXPECT_TRUE(look.looked);
    EXPECT_TRUE(look.bytesThere) << "the journal's bytes were not on the medium at the first rename";
    EXPECT_TRUE(look.nameThere) << "the journal's name was not on the medium at the first rename";
    EXPECT_EQ(photos.names(), (std::set<std::string> { "new-a.jpg", "new-b.jpg" }));
}

TEST_F(Flush, TheNewNamesAreOnTheMediumOnceTheBatchIsOver)
{
    const std::string folder = folder_ + "/photos";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::vector<kalvisto::BatchEntry> entries;
    std::vector<std::string> finals;
    for (int number = 1; number <= 3; ++number) {
        const std::string old = folder + "/IMG_000" + std::to_string(number) + ".JPG";
        std::ofstream(old, std::ios::binary) << old;
        finals.push_back("Vacances-00" + std::to_string(number) + ".jpg");
        entries.push_back({ old, folder + "/" + finals.back() + ".temp", folder + "/" + finals.back() });
    }
    kalvisto::LineLog log;

    const kalvisto::BatchRun run = kalvisto::runBatch(kalvisto::EntryListBatch(std::move(entries)), log,
        kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo);

    EXPECT_EQ(run.renamed, 3U);
    EXPECT_EQ(log.lines, std::vector<std::string> {});
    for (const std::string& name : finals)
        EXPECT_TRUE(onTheMedium(image_, folderEntryOf(name))) << name << " is not on the medium";
}

} // namespace
