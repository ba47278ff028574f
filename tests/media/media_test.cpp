// The commands on the media photos live on: a folder on an image that tests/media/mount_media.sh made and
// mounted (exFAT and FAT through FUSE, NTFS through ntfs-3g, ext4 filled to its last block, a read-only
// mount). Each step is checked file by file: every file holds its own original name as content, so that a
// file lost, doubled or replaced shows, whatever names the file system folds together.
#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "engine/batch_rename.h"
#include "engine/file_system.h"
#include "engine/rename_primitive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Tree = std::map<std::string, std::string>; // name -> content
using Lines = std::vector<std::string>;

constexpr int kFiles = 20;

enum class Medium { Writable, Full, ReadOnly };

struct Mount {
    std::string kind; // exfat, fat, ntfs, full, readonly
    std::string folder; // where the photos are
    Medium medium = Medium::Writable;
    kalvisto::detail::RenameWay way = kalvisto::detail::RenameWay::NoReplaceFlag;
};

// The mount the script made, or nothing when this runs on its own.
bool mountGiven(Mount& mount)
{
    const char* kind = std::getenv("KALVISTO_MEDIA");
    const char* folder = std::getenv("KALVISTO_MEDIA_DIR");
    if (!kind || !folder)
        return false;
    mount.kind = kind;
    mount.folder = std::string(folder) + "/photos";
    using kalvisto::detail::RenameWay;
    if (mount.kind == "exfat" || mount.kind == "fat")
        mount.way = RenameWay::Claim;
    else if (mount.kind == "ntfs")
        mount.way = RenameWay::Link;
    mount.medium = mount.kind == "full" ? Medium::Full
        : mount.kind == "readonly"      ? Medium::ReadOnly
                                        : Medium::Writable;
    return true;
}

std::string photoName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", number);
    return name;
}

Tree treeOf(const std::string& folder)
{
    Tree tree;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return tree;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::ifstream in(folder + "/" + name, std::ios::binary);
        tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    ::closedir(directory);
    return tree;
}

// The photos numbered first to last under the names named(number), each with the content of the photo
// whose original name it was.
template <typename Named> Tree photos(int first, int last, int shift, Named named)
{
    Tree tree;
    for (int number = first; number <= last; ++number)
        tree[named(number + shift)] = photoName(number);
    return tree;
}

Tree originals()
{
    return photos(1, kFiles, 0, photoName);
}

void write(const std::string& path, std::string_view content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Fills the medium to its last block, then the folder's own list of names, so that no rename that needs a
// longer entry (a ".temp" name) can find room.
void fillToTheLastBlock(const std::string& folder)
{
    const std::string filler = folder + "/../filler";
    const int descriptor = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    const std::string block(64 * 1024, 'f');
    while (::write(descriptor, block.data(), block.size()) > 0) { }
    const std::string small(512, 'f');
    while (::write(descriptor, small.data(), small.size()) > 0) { }
    while (::write(descriptor, small.data(), 1) > 0) { }
    (void)::fsync(descriptor);
    ::close(descriptor);
    // Empty files take no block, only room in the folder: long names first, then ever shorter ones.
    int padding = 0;
    for (const int length : { 40, 16, 8, 4, 2, 1 }) {
        for (int failures = 0; failures < 3;) {
            std::string name = std::to_string(padding++);
            name = std::string(name.size() < static_cast<std::size_t>(length) ? length - name.size() : 0, 'p')
                + name;
            const int pad = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (pad < 0) {
                ++failures;
                continue;
            }
            ::close(pad);
        }
    }
    ::sync();
}

class Media : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mountGiven(mount))
            GTEST_SKIP()
                << "no medium mounted: tests/media/mount_media.sh mounts each one and runs this there";
        kalvisto::detail::forgetRememberedWays();
        if (mount.medium == Medium::ReadOnly) {
            // The script laid the photos before it made the mount read-only.
            before = treeOf(mount.folder);
            ASSERT_EQ(before, originals()) << "the read-only medium does not hold the photos laid on it";
            return;
        }
        ASSERT_TRUE(::mkdir(mount.folder.c_str(), 0755) == 0 || errno == EEXIST);
        for (const auto& [name, content] : treeOf(mount.folder))
            ASSERT_EQ(::unlink((mount.folder + "/" + name).c_str()), 0) << name;
        for (int number = 1; number <= kFiles; ++number)
            write(mount.folder + "/" + photoName(number), photoName(number));
        if (mount.medium == Medium::Full)
            fillToTheLastBlock(mount.folder);
        before = treeOf(mount.folder);
    }

    // What the folder must hold after a step: on a medium that can rename, expected; elsewhere the folder
    // as it was, and a step that tried a rename ends its log with the line of the reason.
    void expectAfter(const char* step, const Tree& expected, const Lines& log, bool tried = true)
    {
        SCOPED_TRACE(step);
        const Tree now = treeOf(mount.folder);
        if (mount.medium == Medium::Writable) {
            EXPECT_EQ(now, expected);
            EXPECT_EQ(log, Lines {});
            return;
        }
        EXPECT_EQ(now, before) << "a file changed on a medium that cannot take a rename";
        if (!tried)
            return;
        const std::string reason = mount.medium == Medium::Full ? "il ne reste plus de place sur le support."
                                                                : "le support est en lecture seule.";
        bool told = false;
        for (const auto& line : log)
            told = told || (line.rfind("*** ", 0) == 0 && line.find(reason) != std::string::npos);
        EXPECT_TRUE(told) << "no line names the reason: " << reason;
    }

    Mount mount;
    Tree before;
};

kalvisto::TCmdRen patternRenaming(const std::string& folder, const std::string& fromDebut,
    const char* fromFin, std::uint32_t first, const std::string& toDebut, const char* toFin, std::uint32_t to)
{
    kalvisto::TCmdRen command;
    command.Dossier = folder;
    command.Source = { fromDebut, first, first + kFiles - 1, 4, fromFin };
    command.Dest = { toDebut, to, 4, toFin };
    return command;
}

TEST_F(Media, NumberingAndItsUndo)
{
    std::vector<std::string> source;
    for (int number = 1; number <= kFiles; ++number)
        source.push_back(photoName(number));
    kalvisto::TRegretsNumerote record { mount.folder, { "Vac-", 1, 3, ".jpg" } };
    kalvisto::LineLog log;
    const kalvisto::NumeroteStep step = kalvisto::numeroter(record, source, log);
    expectAfter("numbering",
        photos(1, kFiles, 0,
            [](int number) {
                char name[32];
                std::snprintf(name, sizeof name, "Vac-%03d.jpg", number);
                return std::string(name);
            }),
        log.lines);
    if (mount.medium == Medium::Writable) {
        EXPECT_EQ(kalvisto::detail::rememberedWay(mount.folder + "/Vac-001.jpg"), mount.way)
            << "this file system renamed another way than the one it is known to need";
    }

    // Where nothing was numbered, "Défaire" stays as it was, with nothing to give back.
    log.empty();
    if (step.regrets)
        (void)kalvisto::numeroteDefaire(record, *step.regrets, {}, log);
    expectAfter("its undo", originals(), log.lines, mount.medium == Medium::Writable);
}

// A numbered photo renamed by hand before the undo. Where the file system keeps the identities of its files,
// "Défaire" finds it under its new name; where it makes them up while mounted (FUSE), it gives back only the
// files under the names and identities it left, and says once that it left the others.
TEST_F(Media, APhotoRenamedByHandBeforeTheUndo)
{
    if (mount.medium != Medium::Writable)
        GTEST_SKIP() << "nothing can be renamed on this medium";
    std::vector<std::string> source;
    for (int number = 1; number <= kFiles; ++number)
        source.push_back(photoName(number));
    const kalvisto::TRegretsNumerote record { mount.folder, { "Vac-", 1, 3, ".jpg" } };
    kalvisto::LineLog log;
    const kalvisto::NumeroteStep step = kalvisto::numeroter(record, source, log);
    ASSERT_TRUE(step.regrets);
    ASSERT_EQ(::rename((mount.folder + "/Vac-002.jpg").c_str(), (mount.folder + "/by hand.jpg").c_str()), 0);

    const auto undone = kalvisto::numeroteDefaire(record, *step.regrets, {}, log);
    Tree expected = originals();
    if (kalvisto::folderFacts(mount.folder).identities == kalvisto::IdentityLife::Stable) {
        EXPECT_EQ(log.lines, Lines {});
        EXPECT_FALSE(undone.undoLeft);
    } else {
        EXPECT_EQ(log.lines, Lines { kalvisto::notWhereLeftLine(1) });
        EXPECT_TRUE(undone.undoLeft);
        expected.erase(photoName(2));
        expected["by hand.jpg"] = photoName(2);
    }
    EXPECT_EQ(treeOf(mount.folder), expected);
}

TEST_F(Media, ShiftByOneAndItsUndo)
{
    const kalvisto::TCmdRen command = patternRenaming(mount.folder, "IMG_", ".JPG", 1, "IMG_", ".JPG", 2);
    kalvisto::LineLog log;
    const kalvisto::RenommeStep step = kalvisto::renommer(command, log);
    expectAfter("shift", photos(1, kFiles, 1, photoName), log.lines);

    // Where the shift renamed nothing, "Défaire" has nothing to give back.
    log.empty();
    if (step.undo)
        (void)kalvisto::defaire(*step.undo, log);
    expectAfter("its undo", originals(), log.lines, mount.medium == Medium::Writable);
}

// On exFAT and FAT the new names differ from the old ones only in letter case, so the file system takes them
// for the same names: only the temporary names let the change through.
TEST_F(Media, CaseOnlyChangeAndItsUndo)
{
    const kalvisto::TCmdRen command = patternRenaming(mount.folder, "IMG_", ".JPG", 1, "img_", ".jpg", 1);
    kalvisto::LineLog log;
    const kalvisto::RenommeStep step = kalvisto::renommer(command, log);
    expectAfter("to lower case",
        photos(1, kFiles, 0,
            [](int number) {
                char name[32];
                std::snprintf(name, sizeof name, "img_%04d.jpg", number);
                return std::string(name);
            }),
        log.lines);

    // Where no name changed, "Défaire" has nothing to give back.
    log.empty();
    if (step.undo)
        (void)kalvisto::defaire(*step.undo, log);
    expectAfter("back to upper case", originals(), log.lines, mount.medium == Medium::Writable);
}

// The same for names holding every letter, the first and last of the alphabet included.
TEST_F(Media, CaseOnlyChangeOfEveryLetter)
{
    if (mount.medium != Medium::Writable)
        GTEST_SKIP() << "nothing can be added to this medium";
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
    const std::string lower = "abcdefghijklmnopqrstuvwxyz-";
    const auto named = [](const std::string& start) {
        return [start](int number) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%04d", number);
            return start + digits + ".JPG";
        };
    };
    Tree laid = originals();
    for (int number = 1; number <= kFiles; ++number) {
        write(mount.folder + "/" + named(upper)(number), named(upper)(number));
        laid[named(upper)(number)] = named(upper)(number);
    }

    const kalvisto::TCmdRen command = patternRenaming(mount.folder, upper, ".JPG", 1, lower, ".JPG", 1);
    kalvisto::LineLog log;
    const kalvisto::RenommeStep step = kalvisto::renommer(command, log);
    Tree renamed = originals();
    for (int number = 1; number <= kFiles; ++number)
        renamed[named(lower)(number)] = named(upper)(number);
    expectAfter("to lower case", renamed, log.lines);

    log.empty();
    ASSERT_TRUE(step.undo);
    (void)kalvisto::defaire(*step.undo, log);
    expectAfter("back to upper case", laid, log.lines);
}

// A new name held by a file outside the batch is never given: that file keeps its name and content, and the
// photo that wanted the name is still there under some name.
TEST_F(Media, AFileOutsideTheBatchIsNeverReplaced)
{
    if (mount.medium != Medium::Writable)
        GTEST_SKIP() << "nothing can be added to this medium";
    write(mount.folder + "/vac-005.jpg", "outsider");
    std::vector<std::string> source;
    for (int number = 1; number <= kFiles; ++number)
        source.push_back(photoName(number));
    kalvisto::TRegretsNumerote record { mount.folder, { "vac-", 1, 3, ".jpg" } };
    kalvisto::LineLog log;
    (void)kalvisto::numeroter(record, source, log);
    const Tree now = treeOf(mount.folder);
    ASSERT_EQ(now.count("vac-005.jpg"), 1U);
    EXPECT_EQ(now.at("vac-005.jpg"), "outsider");
    std::multiset<std::string> contents;
    for (const auto& [name, content] : now)
        contents.insert(content);
    for (int number = 1; number <= kFiles; ++number)
        EXPECT_EQ(contents.count(photoName(number)), 1U) << photoName(number);
    EXPECT_EQ(now.size(), static_cast<std::size_t>(kFiles + 1));
    EXPECT_FALSE(log.lines.empty()) << "the refused rename has no block";
}

} // namespace
