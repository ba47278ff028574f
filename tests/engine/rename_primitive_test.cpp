// The no-replace rename through both of its roads: the atomic call, and the link-then-unlink fallback that
// runs where a file system answers that it does not know the no-replace flag. The fallback is reached on
// this machine's file system by making the atomic call report "not supported". Each case compares the whole
// folder, names, kinds and contents, before and after, so that a failure that changed anything shows.
#include "engine/rename_primitive.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

#if defined(__linux__)
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;
using kalvisto::FailureReason;
using kalvisto::renameWithoutReplacing;
using kalvisto::testing::TempFolder;

using Tree = std::map<std::string, std::string>;

// The refusals are counted: a test that stopped half-way must not hand its leftovers to the next one.
class RenamePrimitive : public ::testing::Test {
protected:
    void TearDown() override
    {
        kalvisto::detail::refuseAtomicNoReplace(0);
        kalvisto::detail::refuseHardLinks(0);
    }
};

// The three ways, reached on this machine's file system by making the ways before answer "not offered".
enum class Road { Atomic, Link, Claim };

const char* nameOf(Road road)
{
    return road == Road::Atomic ? "atomic: " : road == Road::Link ? "link: " : "claim: ";
}

void refuseUpTo(Road road)
{
    if (road != Road::Atomic)
        kalvisto::detail::refuseAtomicNoReplace(1);
    if (road == Road::Claim)
        kalvisto::detail::refuseHardLinks(1);
}

// A folder is what tells the two roads apart: the atomic rename moves it, a link cannot.
TEST_F(RenamePrimitive, EachRefusalSendsExactlyOneCallToTheFallback)
{
    TempFolder folder;
    folder.write("sub/inside.jpg", "I");

    kalvisto::detail::refuseAtomicNoReplace(2);
    EXPECT_FALSE(renameWithoutReplacing(folder.at("sub"), folder.at("moved")));
    EXPECT_FALSE(renameWithoutReplacing(folder.at("sub"), folder.at("moved")));
    EXPECT_EQ(folder.tree(), (Tree { { "sub", "d" }, { "sub/inside.jpg", "f:I" } }));

    EXPECT_TRUE(renameWithoutReplacing(folder.at("sub"), folder.at("moved")));
    EXPECT_EQ(folder.tree(), (Tree { { "moved", "d" }, { "moved/inside.jpg", "f:I" } }));
}

// One table, run through the atomic call and through both fallbacks: all roads must agree on every case but
// a folder source, which only the atomic call can move. A failure must leave the folder exactly as it was,
// with no claim left behind, and tell why in its outcome.
TEST_F(RenamePrimitive, FallbackAgreesWithTheAtomicRenameAndNeverReplaces)
{
    const std::string tooLong(256, 'n');
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        bool atomicRenames;
        bool fallbackRenames;
        Tree after; // when renamed; a failure leaves the laid-out tree
        int error = 0; // the system's error of a failure, where every road gives the same
    };
    const Case cases[] = {
        { "file to a free name", "a.jpg", "c.jpg", true, true,
            { { "c.jpg", "f:A" }, { "b.jpg", "f:B" }, { "sub", "d" }, { "sub/inside.jpg", "f:I" },
                { "empty", "d" }, { "link", "l:b.jpg" }, { "dangling", "l:nowhere" } } },
        { "file into an existing subfolder", "a.jpg", "sub/a.jpg", true, true,
            { { "b.jpg", "f:B" }, { "sub", "d" }, { "sub/a.jpg", "f:A" }, { "sub/inside.jpg", "f:I" },
                { "empty", "d" }, { "link", "l:b.jpg" }, { "dangling", "l:nowhere" } } },
        { "a symbolic link is renamed itself, not what it points to", "link", "c.jpg", true, true,
            { { "a.jpg", "f:A" }, { "b.jpg", "f:B" }, { "sub", "d" }, { "sub/inside.jpg", "f:I" },
                { "empty", "d" }, { "c.jpg", "l:b.jpg" }, { "dangling", "l:nowhere" } } },
        { "a dangling symbolic link is renamed too", "dangling", "c.jpg", true, true,
            { { "a.jpg", "f:A" }, { "b.jpg", "f:B" }, { "sub", "d" }, { "sub/inside.jpg", "f:I" },
                { "empty", "d" }, { "link", "l:b.jpg" }, { "c.jpg", "l:nowhere" } } },
        { "folder to a free name", "sub", "moved", true, false,
            { { "a.jpg", "f:A" }, { "b.jpg", "f:B" }, { "moved", "d" }, { "moved/inside.jpg", "f:I" },
                { "empty", "d" }, { "link", "l:b.jpg" }, { "dangling", "l:nowhere" } } },
        { "file onto a taken file name", "a.jpg", "b.jpg", false, false, {}, EEXIST },
        { "file onto the name of an empty folder", "a.jpg", "empty", false, false, {} },
        { "file onto the name of a folder with a file", "a.jpg", "sub", false, false, {} },
        { "file onto the name of a symbolic link", "a.jpg", "link", false, false, {}, EEXIST },
        { "file onto the name of a dangling symbolic link", "a.jpg", "dangling", false, false, {} },
        { "file onto its own name", "a.jpg", "a.jpg", false, false, {} },
        { "folder onto a taken file name", "sub", "b.jpg", false, false, {} },
        { "folder onto the name of an empty folder", "sub", "empty", false, false, {} },
        { "folder into itself", "sub", "sub/deeper", false, false, {} },
        { "missing file", "missing.jpg", "c.jpg", false, false, {}, ENOENT },
        { "into a folder that does not exist", "a.jpg", "nope/a.jpg", false, false, {}, ENOENT },
        { "into a file as if it were a folder", "a.jpg", "b.jpg/a.jpg", false, false, {} },
        { "onto a name over 255 bytes", "a.jpg", tooLong, false, false, {}, ENAMETOOLONG },
        { "file with a trailing separator", "a.jpg", "c.jpg/", false, false, {} },
    };
    for (const Road road : { Road::Atomic, Road::Link, Road::Claim }) {
        const bool fallback = road != Road::Atomic;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameOf(road)) + c.what);
            TempFolder folder;
            folder.write("a.jpg", "A");
            folder.write("b.jpg", "B");
            folder.write("sub/inside.jpg", "I");
            folder.makeFolder("empty");
            fs::create_symlink("b.jpg", fs::path(folder.at("link")));
            fs::create_symlink("nowhere", fs::path(folder.at("dangling")));
            const Tree before = folder.tree();

            refuseUpTo(road);
            const kalvisto::RenameOutcome outcome
                = renameWithoutReplacing(folder.at(c.from), folder.at(c.to));
            const bool renamed = outcome.renamed;
            const auto error = static_cast<int>(outcome.systemError);
            kalvisto::detail::refuseAtomicNoReplace(0);
            kalvisto::detail::refuseHardLinks(0);

            EXPECT_EQ(renamed, fallback ? c.fallbackRenames : c.atomicRenames);
            EXPECT_EQ(folder.tree(), renamed ? c.after : before);
            if (!renamed && c.error != 0) {
                EXPECT_EQ(error, c.error) << std::strerror(error);
            }
            EXPECT_EQ(outcome.reason, renamed ? FailureReason::Unreported : kalvisto::failureReasonOf(error));
            EXPECT_EQ(renamed, error == 0);
            // What a simulated refusal finds out is not learnt for the device.
            EXPECT_EQ(
                kalvisto::detail::rememberedWay(folder.path()), kalvisto::detail::RenameWay::NoReplaceFlag);
        }
    }
}

#if defined(__linux__)
// Sets an inode flag for as long as it lives, and clears it again so that the folder can be removed.
class InodeFlag {
public:
    InodeFlag(const std::string& path, int flag)
        : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY))
        , flag_(flag)
    {
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0)
            return;
        flags |= flag_;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~InodeFlag()
    {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~flag_;
            (void)::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    InodeFlag(const InodeFlag&) = delete;
    InodeFlag& operator=(const InodeFlag&) = delete;
    [[nodiscard]] bool set() const { return set_; }

private:
    int fd_;
    int flag_;
    bool set_ = false;
};

// The fallbacks' one step that can fail after they have claimed the new name: dropping the old one. A folder
// that only lets names be added (append-only) lets the link out of it succeed and the unlink in it fail.
// The new name must then be given up again, so that the failed rename leaves one name, the old one.
TEST_F(RenamePrimitive, FallbackGivesTheNewNameBackWhenTheOldOneCannotBeDropped)
{
    TempFolder folder;
    folder.write("kept/a.jpg", "A");
    folder.makeFolder("out");
    const Tree before = folder.tree();

    const InodeFlag appendOnly(folder.at("kept"), FS_APPEND_FL);
    if (!appendOnly.set())
        GTEST_SKIP() << "this file system or user cannot make a folder append-only";
    ASSERT_NE(::unlink(folder.at("kept/a.jpg").c_str()), 0) << "the append-only folder let a name go";

    kalvisto::detail::refuseAtomicNoReplace(1);
    EXPECT_FALSE(renameWithoutReplacing(folder.at("kept/a.jpg"), folder.at("out/a.jpg")));
    EXPECT_EQ(folder.tree(), before);

    // The atomic rename out of the same folder fails too, and leaves the same single name.
    EXPECT_FALSE(renameWithoutReplacing(folder.at("kept/a.jpg"), folder.at("out/a.jpg")));
    EXPECT_EQ(folder.tree(), before);

    // The claim of out/a.jpg succeeds, the rename over it does not: the empty claim goes again.
    refuseUpTo(Road::Claim);
    const kalvisto::RenameOutcome outcome
        = renameWithoutReplacing(folder.at("kept/a.jpg"), folder.at("out/a.jpg"));
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.systemError, static_cast<std::uint32_t>(EPERM));
    EXPECT_EQ(outcome.reason, FailureReason::AccessRefused);
    EXPECT_EQ(folder.tree(), before);
}

// The same branch as an ordinary user, where no folder can be made append-only: in a sticky folder of
// another user a file that the user may read and write can be linked out but its name not dropped. Only
// root can lay that out (a folder and a file of another user), so the rename runs in a child process that
// has become the user nobody, in a folder that nobody owns; run as any other user, the test says why it
// cannot.
TEST_F(RenamePrimitive, FallbackGivesTheNewNameBackAsAnOrdinaryUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder and a file to another user, which this case needs";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "there is no user nobody";
    TempFolder folder;
    folder.write("kept/a.jpg", "A");
    folder.write("kept/probe", "P");
    folder.makeFolder("out");
    ASSERT_EQ(::chown(folder.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chown(folder.at("out").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(folder.at("kept").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(folder.at("kept/a.jpg").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.at("kept/probe").c_str(), 0666), 0);
    const std::string from = folder.at("kept/a.jpg");
    const std::string to = folder.at("out/a.jpg");
    const std::string probe = folder.at("kept/probe");
    const std::string probeOut = folder.at("out/probe");

    // The child's answer: 0 the rename failed, 1 it renamed, 2 it could not become nobody, 3 the folder does
    // not let nobody link the file out and keep its name in (then the branch is not reached).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0
            || ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)
            ::_exit(2);
        if (::link(probe.c_str(), probeOut.c_str()) != 0 || ::unlink(probe.c_str()) == 0
            || ::unlink(probeOut.c_str()) != 0)
            ::_exit(3);
        kalvisto::detail::refuseAtomicNoReplace(1);
        ::_exit(renameWithoutReplacing(from, to) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "this process cannot become the user nobody";
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "the temporary folder does not let nobody link a file out of a sticky folder";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the rename dropped a name it was not allowed to drop";
    EXPECT_TRUE(folder.exists("kept/a.jpg"));
    EXPECT_EQ(folder.read("kept/a.jpg"), "A");
    EXPECT_EQ(folder.names("out"), std::set<std::string> {});
}
#endif

// A batch's files through the claim one after another: the whole folder ends as the renames say, and the
// claims never outlive their renames.
TEST_F(RenamePrimitive, ClaimsExchangeNamesThroughTemporaryNames)
{
    TempFolder folder;
    folder.write("a.jpg", "A");
    folder.write("b.jpg", "B");
    const std::pair<const char*, const char*> steps[] = { { "a.jpg", "a.jpg.temp" },
        { "b.jpg", "b.jpg.temp" }, { "a.jpg.temp", "b.jpg" }, { "b.jpg.temp", "a.jpg" } };
    for (const auto& [from, to] : steps) {
        SCOPED_TRACE(to);
        refuseUpTo(Road::Claim);
        EXPECT_TRUE(renameWithoutReplacing(folder.at(from), folder.at(to)));
    }
    EXPECT_EQ(folder.tree(), (Tree { { "a.jpg", "f:B" }, { "b.jpg", "f:A" } }));
}

} // namespace
#endif
