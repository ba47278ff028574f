// The commands on the media photos live on: a folder on an image that tests/media/mount_media.sh made and
// mounted (exFAT and FAT through FUSE, NTFS through ntfs-3g, ext4 filled to its last block, a read-only
// mount). Each step is checked file by file: every file holds its own original name as content, so that a
// file lost, doubled or replaced shows, whatever names the file system folds together.
//
// The same script plays power cuts with the PowerCut tests, in two runs of this program per cut: the first
// lays out the photos, starts a shift by one and freezes its own process (SIGSTOP) at the point named, while
// the script copies the images of the photos' medium and of HOME as they stand and then kills it; the
// second runs on those copies, mounted where the originals were, and finds and recovers the batch as the next
// start does.
#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "commands/preview.h"
#include "commands/recovery.h"
#include "engine/batch_journal.h"
#include "engine/batch_rename.h"
#include "engine/file_system.h"
#include "engine/path_facts.h"
#include "engine/rename_primitive.h"
#include "tests/support/name_loss_cases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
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

// Where the folder takes names that differ only in letter case for one, or where the file system does not
// tell whether it does, the preview of either page, made from the folder's listing read once, must tell what
// the click then does: each row said to move ends under its new name, each other keeps its own, the file
// system's spelling of each name as the rows gave it.
struct CaseCase {
    const char* what;
    std::vector<std::string> files; // each holding its own name; those outside the source stay outside
    std::optional<kalvisto::RenommerFields> renomme;
    std::vector<std::string> source; // page "Numérote" where renomme is empty, its pattern below
    kalvisto::NumeroteFields numerote;
    std::string marks; // as the preview shows them: one letter a row, M moves, T taken, W waits
};

std::vector<std::string> photoNames(int first, int last)
{
    std::vector<std::string> names;
    for (int number = first; number <= last; ++number)
        names.push_back(photoName(number));
    return names;
}

kalvisto::RenommerFields renommeFields(const std::string& debut1, const std::string& fin1, int first,
    int last, const std::string& debut2, const std::string& fin2, int to)
{
    return { {}, debut1, std::to_string(first), std::to_string(last), 4, fin1, debut2, std::to_string(to), 4,
        fin2 };
}

TEST_F(Media, ThePreviewShowsWhatTheClickDoesWhereLetterCaseIsFolded)
{
    if (mount.medium != Medium::Writable)
        GTEST_SKIP() << "nothing can be renamed on this medium";
    // NTFS through ntfs-3g tells as little of its comparison as exFAT through FUSE, but keeps names apart
    // that differ in letter case alone: there every file moves.
    const bool folds = mount.kind != "ntfs";
    std::vector<std::string> vac1 = photoNames(1, 2);
    vac1.emplace_back("Vac_0002.jpg");
    std::vector<std::string> taken = photoNames(1, 3);
    const std::vector<CaseCase> cases {
        { "a change of letter case alone", photoNames(1, 5),
            renommeFields("IMG_", ".JPG", 1, 5, "img_", ".jpg", 1), {}, {}, "MMMMM" },
        { "a new name another file outside holds in other letters", vac1,
            renommeFields("IMG_", ".JPG", 1, 2, "vac_", ".jpg", 1), {}, {}, "MT" },
        { "a shift onto the batch's own names in other letters", photoNames(1, 5),
            renommeFields("IMG_", ".JPG", 1, 5, "img_", ".jpg", 2), {}, {}, "MMMMM" },
        { "a numbering onto names nothing holds", photoNames(1, 5), std::nullopt, photoNames(1, 5),
            { {}, 0, "Vac-", "1", 3, ".jpg" }, "MMMMM" },
        { "a numbering onto a name outside in other letters, and one waiting on it", taken, std::nullopt,
            { photoName(3), photoName(1) }, { {}, 0, "img_", "1", 4, ".jpg" }, "WT" },
    };
    for (const CaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, content] : treeOf(mount.folder))
            ASSERT_EQ(::unlink((mount.folder + "/" + name).c_str()), 0) << name;
        for (const std::string& name : c.files)
            write(mount.folder + "/" + name, name);
        const Tree laid = treeOf(mount.folder);

        kalvisto::ListedFacts facts;
        std::shared_ptr<const kalvisto::Preview> preview;
        kalvisto::RenommerFields renomme;
        kalvisto::NumeroteFields numerote = c.numerote;
        if (c.renomme) {
            renomme = *c.renomme;
            renomme.dossier = mount.folder;
            preview = kalvisto::previewRenommer(renomme, facts);
        } else {
            numerote.dossier = mount.folder;
            numerote.sourceCount = c.source.size();
            preview = kalvisto::previewNumerote(
                numerote, std::make_shared<const std::vector<std::string>>(c.source), nullptr, facts);
        }
        ASSERT_TRUE(preview);
        ASSERT_EQ(preview->refusals.size(), 0U);
        std::string marks;
        Tree expected = laid;
        std::vector<std::pair<std::string, std::string>> moves;
        for (std::uint64_t index = 0; index < preview->size(); ++index) {
            marks += kalvisto::testing::kMarkLetters[static_cast<int>(preview->marks[index])];
            std::string current;
            std::string next;
            preview->namesAt(index, current, next);
            if (preview->marks[index] == kalvisto::EntryMark::Moves)
                moves.emplace_back(current, next);
        }
        EXPECT_EQ(marks, folds ? c.marks : std::string(c.marks.size(), 'M'));
        for (const auto& [current, next] : moves)
            expected.erase(current);
        for (const auto& [current, next] : moves)
            expected[next] = current;

        kalvisto::LineLog log;
        if (c.renomme) {
            const kalvisto::RenommerCheck check = kalvisto::checkRenommer(renomme);
            ASSERT_TRUE(check.command);
            (void)kalvisto::renommer(*check.command, log);
        } else {
            const kalvisto::NumeroteCheck check = kalvisto::checkNumerote(numerote);
            ASSERT_TRUE(check.record);
            (void)kalvisto::numeroter(*check.record, c.source, log);
        }
        EXPECT_EQ(treeOf(mount.folder), expected) << "the click did not do what the preview said";
    }
}

// The power cut's settings, from the script: where the batch freezes (finished, phase-one, between,
// phase-two), and for the recovery which answer the user gives (finish, the default button, or give-back).
struct PowerCut {
    std::string folder; // the photos
    std::string point;
    std::string way;
    int files = 1000;
};

bool powerCutGiven(PowerCut& cut)
{
    const char* folder = std::getenv("KALVISTO_MEDIA_DIR");
    const char* point = std::getenv("KALVISTO_POWER_CUT");
    if (!folder || !point)
        return false;
    cut.folder = std::string(folder) + "/photos";
    cut.point = point;
    if (const char* way = std::getenv("KALVISTO_POWER_CUT_WAY"))
        cut.way = way;
    if (const char* files = std::getenv("KALVISTO_POWER_CUT_FILES"); files && *files)
        cut.files = std::atoi(files);
    return true;
}

// Freezes the batch's process once, at the first call of the phase named at or past the half of its files.
class FreezeAt final : public kalvisto::BatchProgress {
public:
    explicit FreezeAt(const std::string& point)
        : point_(point)
    {
    }
    bool carryOn(kalvisto::BatchPhase phase, std::uint64_t done, std::uint64_t total) override
    {
        const bool one = phase == kalvisto::BatchPhase::One;
        if (!frozen_
            && ((point_ == "phase-one" && one && done >= total / 2) || (point_ == "between" && !one)
                || (point_ == "phase-two" && !one && done >= total / 2))) {
            frozen_ = true;
            ::raise(SIGSTOP);
        }
        return true;
    }
    // Often enough to freeze near the half of any batch.
    [[nodiscard]] std::uint64_t reportEvery() const override { return 16; }

private:
    std::string point_;
    bool frozen_ = false;
};

kalvisto::TCmdRen shiftByOne(const std::string& folder, int files)
{
    kalvisto::TCmdRen command;
    command.Dossier = folder;
    command.Source = { "IMG_", 1, static_cast<std::uint32_t>(files), 4, ".JPG" };
    command.Dest = { "IMG_", 2, 4, ".JPG" };
    return command;
}

// The first run: never ends by itself where the script is there to kill it.
TEST(PowerCut, Batch)
{
    PowerCut cut;
    if (!powerCutGiven(cut))
        GTEST_SKIP() << "no power cut asked: tests/media/mount_media.sh plays them";
    ASSERT_EQ(::mkdir(cut.folder.c_str(), 0755), 0) << "the photos' folder must be new on a new medium";
    for (int number = 1; number <= cut.files; ++number)
        write(cut.folder + "/" + photoName(number), photoName(number));
    // The photos were on the medium long before the batch.
    ::sync();
    FreezeAt freeze(cut.point);
    kalvisto::LineLog log;
    (void)kalvisto::renommer(shiftByOne(cut.folder, cut.files), log, freeze);
    EXPECT_EQ(log.lines, Lines {});
    if (cut.point == "finished")
        ::raise(SIGSTOP);
    ADD_FAILURE() << "the batch was not frozen at " << cut.point;
}

// The second run, on the copies: the next start's recovery, then every file under its old or its new name.
TEST(PowerCut, Recovery)
{
    PowerCut cut;
    if (!powerCutGiven(cut))
        GTEST_SKIP() << "no power cut asked: tests/media/mount_media.sh plays them";
    const std::string journals = kalvisto::journalFolder();
    kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(journals);
    EXPECT_EQ(found.setAside, Lines {}) << "a journal was set aside as unreadable";
    EXPECT_LE(found.unfinished.size(), 1U);
    kalvisto::LineLog log;
    const bool finish = cut.way != "give-back";
    for (auto& batch : found.unfinished)
        kalvisto::recoverAndForget(
            batch, finish ? kalvisto::RecoveryWay::Finish : kalvisto::RecoveryWay::GiveBack, log);
    EXPECT_EQ(log.lines, Lines {});

    // What the user answered decides the names where a question was asked; where none was, the batch had
    // either finished or not begun on the medium.
    const Tree now = treeOf(cut.folder);
    int atOld = 0;
    int atNew = 0;
    // Each fault by its kind, with how often it was seen and its first name, so that thousands of files give
    // a few lines.
    std::map<std::string, std::pair<int, std::string>> faults;
    const auto fault = [&](const char* kind, const std::string& name) {
        auto& [count, first] = faults[kind];
        if (count++ == 0)
            first = name;
    };
    std::set<std::string> seen;
    for (const auto& [name, content] : now) {
        const int number = content.size() == 12 ? std::atoi(content.c_str() + 4) : 0;
        if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".temp") == 0)
            fault("left under .temp", name);
        if (content.empty())
            fault("an empty claim left", name);
        else if (number < 1 || number > cut.files || content != photoName(number))
            fault("a name holding what no photo held", name);
        else if (!seen.insert(content).second)
            fault("a photo there twice", name);
        else if (name == photoName(number))
            ++atOld;
        else if (name == photoName(number + 1))
            ++atNew;
        else
            fault("a photo under another file's name", name + " holding " + content);
    }
    for (const auto& [kind, seenAs] : faults)
        ADD_FAILURE() << seenAs.first << " x " << kind << ", the first: " << seenAs.second;
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(cut.files)) << "photos are lost";
    const bool asked = !found.unfinished.empty();
    if (cut.point == "finished" || (asked && finish))
        EXPECT_EQ(atNew, cut.files) << "not every photo is under its new name";
    else if (asked)
        EXPECT_EQ(atOld, cut.files) << "not every photo is under its old name";
    else
        EXPECT_TRUE(atOld == cut.files || atNew == cut.files)
            << "no question asked, and the photos are at two namings";

    // Once the photos are at one naming, no journal is left to ask again.
    Lines left;
    if (DIR* directory = ::opendir(journals.c_str())) {
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                left.push_back(name);
        }
        ::closedir(directory);
    }
    if (atOld == cut.files || atNew == cut.files) {
        EXPECT_EQ(left, Lines {}) << "the journal's folder still holds these";
    }
    std::cout << "power cut: " << cut.point << ", " << (asked ? "asked, " + cut.way : "nothing asked") << ": "
              << atNew << " photos under their new names, " << atOld << " under their old ones\n";
}

} // namespace
