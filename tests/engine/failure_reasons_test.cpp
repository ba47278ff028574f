// The reasons told after a batch: which system errors they stand for, the lines that tell them, the phone
// found in a mount table, and a batch on this machine whose names are too long for its file system.
#include "engine/failure_reasons.h"

#include "engine/command_kinds.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using kalvisto::FailureReason;
using Lines = std::vector<std::string>;

// errno belongs to the POSIX systems; Windows tells its reasons through GetLastError.
#if !defined(_WIN32)
TEST(FailureReasons, OnlyWhatTheUserCanActOnIsTold)
{
    struct Case {
        int error;
        FailureReason reason;
    };
    const Case cases[] = {
        { EROFS, FailureReason::ReadOnly },
        { EACCES, FailureReason::AccessRefused },
        { EPERM, FailureReason::AccessRefused },
        { ENOSPC, FailureReason::NoSpace },
        { EDQUOT, FailureReason::NoSpace },
        { ENAMETOOLONG, FailureReason::NameTooLong },
        { ENOSYS, FailureReason::CannotRename },
        { EOPNOTSUPP, FailureReason::CannotRename },
        // The blocks already say these: the paths show the missing file or the taken name.
        { ENOENT, FailureReason::Unreported },
        { EEXIST, FailureReason::Unreported },
        { ENOTEMPTY, FailureReason::Unreported },
        { EISDIR, FailureReason::Unreported },
        { ENOTDIR, FailureReason::Unreported },
        { 0, FailureReason::Unreported },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(kalvisto::failureReasonOf(c.error), c.reason);
    }
}
#endif

TEST(FailureReasons, OneLinePerReasonWithItsCountInAFixedOrder)
{
    kalvisto::FailureTally tally;
    kalvisto::LineLog log;
    tally.writeTo(log);
    EXPECT_EQ(log.lines, Lines {});

    for (int times = 0; times < 3; ++times)
        tally.count(FailureReason::NoSpace, "/card/a");
    tally.count(FailureReason::Unreported, "/card/b");
    tally.count(FailureReason::ReadOnly, "/card/c");
    tally.count(FailureReason::NameTooLong, "/card/d");
    tally.count(FailureReason::NameTooLong, "/card/e");
    tally.count(FailureReason::AccessRefused, "/card/f");
    tally.writeTo(log);
    EXPECT_EQ(log.lines,
        (Lines {
            "*** 1 renommage a échoué : le support est en lecture seule.",
            "*** 1 renommage a échoué : l'accès est refusé.",
            "*** 3 renommages ont échoué : il ne reste plus de place sur le support.",
            "*** 2 renommages ont échoué : le nom est trop long pour ce système de fichiers.",
        }));
}

TEST(FailureReasons, APhoneIsFoundByItsMount)
{
    // Trimmed lines of /proc/self/mountinfo: the innermost mount that holds the path decides.
    const std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "60 22 0:50 / /media/phone rw,nosuid,nodev shared:30 - fuse.jmtpfs jmtpfs rw\n"
                              "61 22 0:51 / /media/card rw,nosuid - fuseblk /dev/sdb1 rw\n"
                              "62 61 0:52 / /media/card/mtp\\040inside rw - ext4 /dev/sdc1 rw\n"
                              "63 22 0:53 / /mnt/My\\040Phone rw - fuse.simple-mtpfs simple-mtpfs rw\n";
    struct Case {
        const char* path;
        bool phone;
    };
    const Case cases[] = {
        { "/media/phone/DCIM/Camera/IMG_0001.jpg", true },
        { "/media/phone", true },
        { "/media/phoneless/IMG_0001.jpg", false },
        { "/media/card/DCIM/IMG_0001.jpg", false },
        { "/media/card/mtp inside/IMG_0001.jpg", false },
        { "/mnt/My Phone/DCIM/IMG_0001.jpg", true },
        { "/home/user/Photos/IMG_0001.jpg", false },
        { "/run/user/1000/gvfs/mtp:host=SAMSUNG_SAMSUNG_Android_R58M/Phone/DCIM/a.jpg", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(kalvisto::onPhoneStorage(table, c.path), c.phone);
    }
}

TEST(FailureReasons, AFileSystemThatCannotRenameIsToldAsSuch)
{
    kalvisto::FailureTally tally;
    kalvisto::LineLog log;
    tally.count(FailureReason::CannotRename, "/run/user/1000/gvfs/mtp:host=Phone/DCIM/a.jpg");
    tally.count(FailureReason::CannotRename, "/elsewhere/b.jpg");
    tally.writeTo(log);
    EXPECT_EQ(log.lines,
        Lines { "*** 2 renommages ont échoué : la mémoire du téléphone ne permet pas de renommer depuis "
                "l'ordinateur." });

    kalvisto::FailureTally local;
    kalvisto::LineLog localLog;
    local.count(FailureReason::CannotRename, "/this/is/no/phone.jpg");
    local.writeTo(localLog);
    EXPECT_EQ(localLog.lines,
        Lines { "*** 1 renommage a échoué : ce système de fichiers ne permet pas de renommer." });
}

#if !defined(_WIN32)
// Through the batch on a real folder: a temporary name is longer than any name the file system allows, so
// phase one fails for its file, with its blocks, and one line says why. (A final name too long is seen
// before phase one and leaves its file in place, with a line of its own.)
TEST(FailureReasons, ABatchEndsWithTheReasonOfItsFailures)
{
    kalvisto::testing::TempFolder folder;
    folder.write("a.jpg", "A");
    folder.write("b.jpg", "B");
    const std::string tooLong(300, 'n');
    const kalvisto::EntryListBatch batch(
        { { folder.at("a.jpg"), folder.at(tooLong + ".temp"), folder.at("a2.jpg") },
            { folder.at("b.jpg"), folder.at("b.jpg.temp"), folder.at("c.jpg") },
            { folder.at("missing.jpg"), folder.at("missing.jpg.temp"), folder.at("d.jpg") } });
    kalvisto::LineLog log;
    (void)kalvisto::runBatch(batch, log, kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(
        log.lines.back(), "*** 1 renommage a échoué : le nom est trop long pour ce système de fichiers.");
    EXPECT_EQ(folder.read("a.jpg"), "A");
    EXPECT_EQ(folder.read("c.jpg"), "B");
}
#endif

TEST(ChangedFolders, EachFolderOnceInTheOrderFirstChanged)
{
    kalvisto::ChangedFolders changed;
    changed.add("/photos/a.jpg", "/photos/a.jpg.temp");
    changed.add("/photos/b.jpg", "/photos/sub/b.jpg");
    changed.add("/photos/a.jpg.temp", "/photos/001.jpg");
    changed.add("/a.jpg", "/photos/sub/c.jpg");
    changed.add("a.jpg", "b.jpg");
    EXPECT_EQ(changed.folders(), (Lines { "/photos", "/photos/sub", "/", "." }));
    changed.flush();
    EXPECT_EQ(changed.folders(), Lines {});
}

} // namespace
