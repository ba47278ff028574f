// A batch killed where the user's machine might lose power or the program be killed: a child process runs a
// large shift by one (every new name is the old name of the next file), through the real commands, and is
// killed with SIGKILL at chosen points: in phase one, exactly between the phases, in phase two, or at any
// moment. Afterwards every file, each with a content of its own, must still be there exactly once, under its
// old, its temporary or its final name, and the folder must be a state that the batch passes through: the
// files before some entry renamed, the ones after it not.
//
// A third of the runs go through the link-then-unlink fallback. A kill between its two steps leaves one
// file under two names of the same inode: nothing lost or duplicated on disk, but a second name to remove.
// That one file is allowed, and counted.
//
// On exFAT and FAT (the claim way: the new name is first created as an empty file, then the file is renamed
// over it) one kill of every run falls on purpose between the claim and the rename, which leaves that empty
// claim beside the file under its old name; a random kill may land there too. That one empty file is allowed,
// and counted; the recovery must leave none.
//
// Then the batch's journal is found, as the next start finds it, and both ways out are taken, one on the
// folder itself and one on a copy of it: finishing must leave every file once under its new name, giving back
// every file once under its old name, with no ".temp" and no second name left.
//
// Without settings the test runs the fixed list of seeds below, the same kill delays on every run.
// KALVISTO_CRASH_SEED runs one seed instead (scripts/soak.sh gives random ones), KALVISTO_CRASH_KILLS
// (default 10 a seed) and KALVISTO_CRASH_FILES (default 4000) make a run longer; a failure prints the
// settings that replay it. KALVISTO_CRASH_DIR puts the batches' folders in that folder instead of the
// temporary one, the journals staying in the temporary folder: tests/media/mount_media.sh gives a folder on
// its exFAT and FAT images.
#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "commands/recovery.h"
#include "engine/batch_journal.h"
#include "engine/batch_rename.h"
#include "engine/names.h"
#include "engine/rename_primitive.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kalvisto::testing::TempFolder;
using Clock = std::chrono::steady_clock;

std::uint64_t fromEnvironment(const char* name, std::uint64_t otherwise)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

enum class Command { PatternShift, Numbering };
enum class KillPoint { PhaseOne, BetweenPhases, PhaseTwo, AnyMoment, ClaimWindow };

const char* nameOf(KillPoint point)
{
    switch (point) {
    case KillPoint::PhaseOne:
        return "in phase one";
    case KillPoint::BetweenPhases:
        return "between the phases";
    case KillPoint::PhaseTwo:
        return "in phase two";
    case KillPoint::AnyMoment:
        return "at any moment";
    case KillPoint::ClaimWindow:
        return "between a claim and its rename";
    }
    return "";
}

const kalvisto::NamePattern kSeries { "n", 6, ".jpg" };

std::string oldName(std::uint64_t file)
{
    return kalvisto::numberedName(kSeries, file);
}

// Both commands shift file i to the old name of file i + 1; the pattern renaming's temporary name is the
// final name with the suffix, the numbering's the old name with it.
std::string temporaryName(Command command, std::uint64_t file)
{
    return kalvisto::temporaryName(oldName(command == Command::PatternShift ? file + 1 : file));
}

std::string finalName(std::uint64_t file)
{
    return oldName(file + 1);
}

std::string contentOf(std::uint64_t file)
{
    return "file " + std::to_string(file);
}

// What the child tells its parent at each progress call, and once it holds between a claim and its rename.
constexpr std::uint8_t kInClaimWindow = 3;
struct Report {
    std::uint8_t phase = 0; // 1, 2 or kInClaimWindow
    std::uint64_t done = 0;
};

// The child's hold between a claim and its rename: on the claim numbered claimsBeforeHold, it tells its
// parent and waits there for the kill.
int holdReports = -1;
std::uint64_t claimsBeforeHold = 0;
void holdInClaimWindow()
{
    if (claimsBeforeHold == 0 || --claimsBeforeHold != 0)
        return;
    const Report report { kInClaimWindow, 0 };
    (void)::write(holdReports, &report, sizeof report);
    for (;;)
        ::pause();
}

class PipeProgress final : public kalvisto::BatchProgress {
public:
    PipeProgress(int fd, bool holdBetweenPhases)
        : fd_(fd)
        , hold_(holdBetweenPhases)
    {
    }
    bool carryOn(kalvisto::BatchPhase phase, std::uint64_t done, std::uint64_t) override
    {
        const Report report { static_cast<std::uint8_t>(phase == kalvisto::BatchPhase::One ? 1 : 2), done };
        (void)::write(fd_, &report, sizeof report);
        // Phase one is over and phase two has not renamed anything yet: wait here for the kill.
        if (hold_ && phase == kalvisto::BatchPhase::Two && done == 0) {
            for (;;)
                ::pause();
        }
        return true;
    }

private:
    int fd_;
    bool hold_;
};

// The child's whole life: the batch, then a plain exit that runs no test machinery.
[[noreturn]] void runChild(Command command, const std::string& folder, std::uint64_t files, bool fallback,
    bool hold, std::uint64_t holdAtClaim, int fd)
{
    if (holdAtClaim != 0) {
        holdReports = fd;
        claimsBeforeHold = holdAtClaim;
        kalvisto::detail::setClaimWindowHook(holdInClaimWindow);
    }
    if (fallback)
        kalvisto::detail::refuseAtomicNoReplace(std::numeric_limits<std::uint64_t>::max());
    PipeProgress progress(fd, hold);
    kalvisto::LineLog log;
    if (command == Command::PatternShift) {
        kalvisto::TCmdRen shift;
        shift.Dossier = folder;
        shift.Source
            = { kSeries.Debut, 0, static_cast<std::uint32_t>(files - 1), kSeries.NbChi, kSeries.Fin };
        shift.Dest = { kSeries.Debut, 1, kSeries.NbChi, kSeries.Fin };
        (void)kalvisto::renommer(shift, log, progress);
    } else {
        kalvisto::TRegretsNumerote record;
        record.Dossier = folder;
        record.Dest = { kSeries.Debut, 1, kSeries.NbChi, kSeries.Fin };
        std::vector<std::string> source;
        for (std::uint64_t file = 0; file < files; ++file)
            source.push_back(oldName(file));
        (void)kalvisto::numeroter(record, source, log, progress);
    }
    ::_exit(log.lines.empty() ? 0 : 3);
}

struct Child {
    pid_t pid = -1;
    int reports = -1; // read end of the pipe
};

Child startChild(Command command, const std::string& folder, std::uint64_t files, bool fallback, bool hold,
    std::uint64_t holdAtClaim = 0)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        runChild(command, folder, files, fallback, hold, holdAtClaim, ends[1]);
    }
    ::close(ends[1]);
    return { pid, ends[0] };
}

std::optional<Report> nextReport(const Child& child)
{
    Report report;
    const ssize_t got = ::read(child.reports, &report, sizeof report);
    if (got != static_cast<ssize_t>(sizeof report))
        return std::nullopt;
    return report;
}

// Waits for the first report of phase, or for the child's end.
bool waitForPhase(const Child& child, std::uint8_t phase)
{
    while (const auto report = nextReport(child)) {
        if (report->phase == phase)
            return true;
    }
    return false;
}

// Kills the child (if it still runs) and tells whether the kill is what ended it.
bool killAndReap(const Child& child)
{
    ::kill(child.pid, SIGKILL);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) { }
    ::close(child.reports);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Plain system calls: thousands of files per kill, in the sanitizer build too.
void layOut(const TempFolder& folder, std::uint64_t files)
{
    for (std::uint64_t file = 0; file < files; ++file) {
        const std::string content = contentOf(file);
        const int fd = ::open(folder.at(oldName(file)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        const bool written
            = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(fd);
        ASSERT_TRUE(written);
    }
}

std::string contentAt(const std::string& path)
{
    std::string content;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return content;
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return content;
}

enum class Where { Old, Temporary, Final };

// What a kill left: where each file is, and whether it is checked sound.
struct Outcome {
    bool sound = true;
    std::string what; // the state found, in words
    bool twoNames = false; // a fallback rename caught between its link and its unlink
    bool emptyClaim = false; // a claim caught before its rename
};

Outcome inspect(const TempFolder& folder, Command command, std::uint64_t files, bool fallback, bool claims)
{
    Outcome outcome;
    const auto fail = [&](std::string why) {
        if (outcome.sound)
            ADD_FAILURE() << why;
        outcome.sound = false;
    };

    // Every name in the folder, by the file whose content it holds.
    std::map<std::uint64_t, std::vector<std::string>> names;
    for (const auto& entry : fs::directory_iterator(fs::path(folder.path()))) {
        const std::string name = entry.path().filename().string();
        const std::string content = contentAt(entry.path().string());
        if (content.empty() && claims && !outcome.emptyClaim) {
            // Only the name the entry at the cut was taking: the temporary one in phase one, the final one in
            // phase two.
            bool ours = false;
            for (std::uint64_t file = 0; file < files && !ours; ++file)
                ours = name == temporaryName(command, file) || name == finalName(file);
            if (!ours)
                fail("an empty file stands at a name the batch never gives: " + name);
            outcome.emptyClaim = true;
            continue;
        }
        const std::uint64_t file = content.rfind("file ", 0) == 0
            ? std::strtoull(content.c_str() + 5, nullptr, 10)
            : std::numeric_limits<std::uint64_t>::max();
        if (file >= files || contentOf(file) != content) {
            fail("a name holds a content that no file had: " + name);
            continue;
        }
        names[file].push_back(name);
    }

    std::vector<std::vector<Where>> where(files);
    for (std::uint64_t file = 0; file < files; ++file) {
        const auto found = names.find(file);
        if (found == names.end()) {
            fail("file " + std::to_string(file) + " is lost");
            continue;
        }
        for (const auto& name : found->second) {
            if (name == oldName(file))
                where[file].push_back(Where::Old);
            else if (name == temporaryName(command, file))
                where[file].push_back(Where::Temporary);
            else if (name == finalName(file))
                where[file].push_back(Where::Final);
            else
                fail("file " + std::to_string(file) + " bears a name that is none of its own: " + name);
        }
        if (found->second.size() > 1) {
            struct stat first { };
            struct stat second { };
            const bool sameFile = found->second.size() == 2
                && ::stat(folder.at(found->second[0]).c_str(), &first) == 0
                && ::stat(folder.at(found->second[1]).c_str(), &second) == 0 && first.st_ino == second.st_ino;
            if (!fallback || !sameFile || outcome.twoNames)
                fail("file " + std::to_string(file) + " is there more than once");
            outcome.twoNames = true;
        }
    }
    if (!outcome.sound)
        return outcome;

    // A state the batch passes through: in one phase, the files before some entry moved on, the file of that
    // entry on either side (or on both, under the fallback), the files after it not yet.
    const auto explainedBy = [&](Where before, Where after) -> std::optional<std::uint64_t> {
        std::uint64_t moved = 0;
        while (moved < files && where[moved] == std::vector<Where> { after })
            ++moved;
        std::uint64_t next = moved;
        if (next < files && where[next].size() == 2)
            ++next;
        for (std::uint64_t file = next; file < files; ++file) {
            if (where[file] != std::vector<Where> { before })
                return std::nullopt;
        }
        return moved;
    };
    if (const auto moved = explainedBy(Where::Old, Where::Temporary)) {
        outcome.what = *moved == 0 ? "nothing renamed yet"
            : *moved == files      ? "every file under its temporary name"
                                   : "phase one, " + std::to_string(*moved) + " of " + std::to_string(files);
    } else if (const auto renamed = explainedBy(Where::Temporary, Where::Final)) {
        outcome.what = *renamed == files
            ? "every file under its final name"
            : "phase two, " + std::to_string(*renamed) + " of " + std::to_string(files);
    } else {
        fail("the files are in a state that the batch never passes through");
    }
    return outcome;
}

// A copy of folder in copy, each name with its content, two names of one file still one file.
// A copy of folder's files into copy, links kept as links and modification times as they were; returns the
// file number of each copied file by its number in folder, so that the journal's marks can follow them.
std::map<ino_t, ino_t> copyFolder(const TempFolder& folder, const TempFolder& copy)
{
    std::map<std::pair<dev_t, ino_t>, std::string> copied;
    std::map<ino_t, ino_t> numbers;
    for (const auto& entry : fs::directory_iterator(fs::path(folder.path()))) {
        const std::string name = entry.path().filename().string();
        struct stat status { };
        EXPECT_EQ(::lstat(entry.path().c_str(), &status), 0);
        const auto [same, fresh] = copied.emplace(std::pair { status.st_dev, status.st_ino }, name);
        if (!fresh) {
            EXPECT_EQ(::link(copy.at(same->second).c_str(), copy.at(name).c_str()), 0);
            continue;
        }
        copy.write(name, contentAt(entry.path().string()));
        const struct timespec times[2] = { status.st_atim, status.st_mtim };
        EXPECT_EQ(::utimensat(AT_FDCWD, copy.at(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        struct stat made { };
        EXPECT_EQ(::lstat(copy.at(name).c_str(), &made), 0);
        numbers[status.st_ino] = made.st_ino;
    }
    return numbers;
}

// The journal's paths moved from one folder to another, and its marks to the copies of their files.
kalvisto::JournalContent movedTo(kalvisto::JournalContent content, const std::string& from,
    const std::string& to, const std::map<ino_t, ino_t>& numbers)
{
    const auto move = [&](std::string& path) {
        ASSERT_EQ(path.rfind(from, 0), 0U) << path;
        path.replace(0, from.size(), to);
    };
    for (auto& entry : content.entries) {
        move(entry.current);
        move(entry.temporary);
        move(entry.final);
    }
    for (auto& mark : content.marks) {
        const auto copied = numbers.find(static_cast<ino_t>(mark.identity.file));
        if (mark.identityKept && copied != numbers.end())
            mark.identity.file = copied->second;
    }
    return content;
}

// Every file once, under its final name (finished) or its old name (given back), and nothing else.
void expectWhole(const TempFolder& folder, std::uint64_t files, bool finished)
{
    std::set<std::string> expected;
    for (std::uint64_t file = 0; file < files; ++file)
        expected.insert(finished ? finalName(file) : oldName(file));
    const std::set<std::string> names = folder.names();
    EXPECT_EQ(names.size(), files);
    std::uint64_t misplaced = 0;
    for (std::uint64_t file = 0; file < files && misplaced < 3; ++file) {
        const std::string name = finished ? finalName(file) : oldName(file);
        if (contentAt(folder.at(name)) != contentOf(file)) {
            ADD_FAILURE() << (finished ? "finished: " : "given back: ") << name << " does not hold file "
                          << file;
            ++misplaced;
        }
    }
    EXPECT_EQ(names, expected) << (finished ? "finished" : "given back");
}

// Finds the journal the killed child left (none when it was killed before writing it, or after the batch),
// takes both ways out, and checks each. Returns what it found, in words.
std::string recoverBothWays(const TempFolder& folder, const TempFolder& state, std::uint64_t files)
{
    kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(state.at("kalvisto"));
    EXPECT_TRUE(found.setAside.empty()) << "a journal of a killed batch could not be read";
    if (found.unfinished.empty()) {
        // No journal: the kill came before the first rename or after the last.
        const std::set<std::string> names = folder.names();
        const bool untouched = names.count(oldName(0)) == 1 && names.count(finalName(files - 1)) == 0;
        expectWhole(folder, files, !untouched);
        return "no journal";
    }
    EXPECT_EQ(found.unfinished.size(), 1U);
    kalvisto::UnfinishedBatch& batch = found.unfinished.front();
    EXPECT_EQ(batch.content.title.folder, folder.path());
    EXPECT_EQ(batch.content.entries.size(), files);

    const TempFolder copy;
    const std::map<ino_t, ino_t> numbers = copyFolder(folder, copy);
    kalvisto::LineLog copyLog;
    (void)kalvisto::recoverBatch(movedTo(batch.content, folder.path(), copy.path(), numbers),
        kalvisto::RecoveryWay::GiveBack, copyLog);
    EXPECT_EQ(copyLog.lines, std::vector<std::string> {});
    expectWhole(copy, files, false);

    kalvisto::LineLog log;
    kalvisto::recoverAndForget(batch, kalvisto::RecoveryWay::Finish, log);
    EXPECT_EQ(log.lines, std::vector<std::string> {});
    expectWhole(folder, files, true);
    EXPECT_FALSE(fs::exists(state.at("kalvisto"))) << "the journal or its folder outlived the recovery";
    return batch.content.phaseOneOver ? "journal after phase one" : "journal in phase one";
}

// The seeds of the test command. A seed that once failed stays in the list.
const std::uint64_t kFixedSeeds[] = { 2954253723ULL, 9095318521822145459ULL };

// Whether renames in the folders the test makes go through the claim way (exFAT, FAT), found by one rename.
bool renamesClaim()
{
    const TempFolder probe;
    probe.write("a");
    EXPECT_TRUE(kalvisto::renameWithoutReplacing(probe.at("a"), probe.at("b")).renamed);
    return kalvisto::detail::rememberedWay(probe.at("b")) == kalvisto::detail::RenameWay::Claim;
}

void killBatches(std::uint64_t seed, std::uint64_t kills, std::uint64_t files, const TempFolder& state)
{
    std::mt19937_64 rng(seed);
    const bool claims = renamesClaim();
    const bool holdAtClaims = claims && fromEnvironment("KALVISTO_CRASH_CLAIM_HOLDS", 1) != 0;
    SCOPED_TRACE("replay: KALVISTO_CRASH_SEED=" + std::to_string(seed) + " KALVISTO_CRASH_KILLS="
        + std::to_string(kills) + " KALVISTO_CRASH_FILES=" + std::to_string(files));

    // One run left to its end, per command, measures each phase, so that the kills fall inside them.
    std::array<std::chrono::nanoseconds, 2> phaseOne {};
    std::array<std::chrono::nanoseconds, 2> phaseTwo {};
    for (const Command command : { Command::PatternShift, Command::Numbering }) {
        const TempFolder folder;
        layOut(folder, files);
        const Child child = startChild(command, folder.path(), files, false, false);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(waitForPhase(child, 1));
        const auto start = Clock::now();
        ASSERT_TRUE(waitForPhase(child, 2));
        const auto between = Clock::now();
        while (nextReport(child)) { }
        const auto end = Clock::now();
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        ::close(child.reports);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the batch left to its end failed";
        const Outcome outcome = inspect(folder, command, files, false, claims);
        EXPECT_EQ(outcome.what, "every file under its final name");
        const auto index = static_cast<std::size_t>(command);
        phaseOne[index] = between - start;
        phaseTwo[index] = end - between;
    }

    std::map<std::string, std::uint64_t> found;
    std::uint64_t twoNames = 0;
    std::uint64_t emptyClaims = 0;
    for (std::uint64_t kill = 0; kill < kills && !::testing::Test::HasFailure(); ++kill) {
        // Where the renames claim, the first kill of every five, the first of the run among them, falls in
        // the claim's window.
        const auto point = !holdAtClaims ? static_cast<KillPoint>(kill % 4)
            : kill % 5 == 0              ? KillPoint::ClaimWindow
                                         : static_cast<KillPoint>(kill % 5 - 1);
        const auto command = static_cast<Command>((kill / 4) % 2);
        const bool fallback = kill % 3 == 2;
        const auto index = static_cast<std::size_t>(command);
        SCOPED_TRACE(std::string("kill ") + std::to_string(kill) + " " + nameOf(point)
            + (command == Command::PatternShift ? ", pattern renaming" : ", numbering")
            + (fallback ? ", through the fallback" : ""));

        const TempFolder folder;
        layOut(folder, files);
        // The claims of both phases, one per file in each.
        const std::uint64_t holdAtClaim = point == KillPoint::ClaimWindow ? 1 + rng() % (2 * files) : 0;
        const Child child = startChild(
            command, folder.path(), files, fallback, point == KillPoint::BetweenPhases, holdAtClaim);
        ASSERT_GT(child.pid, 0);
        // The fallback's two calls per rename take longer than the measured atomic one; the delays stay
        // inside the phase all the same for most kills, and a kill after it is still a sound kill.
        const auto within = [&](std::chrono::nanoseconds span) {
            return std::chrono::nanoseconds(
                static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(span.count() + 1)));
        };
        switch (point) {
        case KillPoint::PhaseOne:
            waitForPhase(child, 1);
            std::this_thread::sleep_for(within(phaseOne[index]));
            break;
        case KillPoint::BetweenPhases:
            waitForPhase(child, 2);
            break;
        case KillPoint::PhaseTwo:
            waitForPhase(child, 2);
            std::this_thread::sleep_for(within(phaseTwo[index]));
            break;
        case KillPoint::AnyMoment:
            std::this_thread::sleep_for(within(phaseOne[index] + phaseTwo[index]));
            break;
        case KillPoint::ClaimWindow:
            EXPECT_TRUE(waitForPhase(child, kInClaimWindow))
                << "the batch ended before its claim " << holdAtClaim;
            break;
        }
        const bool killed = killAndReap(child);
        const Outcome outcome = inspect(folder, command, files, fallback, claims);
        if (point == KillPoint::BetweenPhases) {
            EXPECT_EQ(outcome.what, "every file under its temporary name");
        }
        if (point == KillPoint::ClaimWindow) {
            EXPECT_TRUE(outcome.emptyClaim) << "no empty claim beside the file held at claim " << holdAtClaim;
        }
        twoNames += outcome.twoNames ? 1 : 0;
        emptyClaims += outcome.emptyClaim ? 1 : 0;
        const std::string journal = outcome.sound ? recoverBothWays(folder, state, files) : "";
        ++found[std::string(nameOf(point)) + (killed ? "" : " (too late: the batch had ended)") + " -> "
            + (outcome.what.rfind("phase", 0) == 0 ? outcome.what.substr(0, 9) : outcome.what) + ", "
            + journal];
    }

    std::cout << "crash: seed " << seed << ", " << files << " files, " << kills << " kills"
              << (claims ? ", renames by claim" : "") << "\n";
    for (const auto& [what, count] : found)
        std::cout << "crash:   " << count << " x killed " << what << "\n";
    std::cout << "crash:   " << twoNames << " x a fallback rename caught between its link and its unlink\n";
    if (claims)
        std::cout << "crash:   " << emptyClaims << " x an empty claim left beside its file\n";
}

TEST(Crash, AKilledBatchLeavesEveryFileOnceUnderItsOldTemporaryOrFinalName)
{
    // The children write their journals here, where recoverBothWays looks for them.
    const TempFolder state;
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    if (const char* medium = std::getenv("KALVISTO_CRASH_DIR"); medium && *medium)
        ::setenv("TMPDIR", medium, 1);
    const std::uint64_t kills = fromEnvironment("KALVISTO_CRASH_KILLS", 10);
    const std::uint64_t files = std::max<std::uint64_t>(2, fromEnvironment("KALVISTO_CRASH_FILES", 4000));
    std::vector<std::uint64_t> seeds(std::begin(kFixedSeeds), std::end(kFixedSeeds));
    if (const char* seed = std::getenv("KALVISTO_CRASH_SEED"); seed && *seed)
        seeds = { std::strtoull(seed, nullptr, 10) };
    for (const std::uint64_t seed : seeds) {
        killBatches(seed, kills, files, state);
        if (HasFailure())
            break;
    }
}

} // namespace
