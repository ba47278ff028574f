// Random folders and random sequences of commands, through the real commands on real folders, with the
// promise that people give their photo folders to this program for: whatever the folder holds and whatever
// the user types, no command and no undo loses, overwrites or duplicates a file, and the log reports every
// rename that failed and no other. The commands and their undos are the ones the window's buttons call, and
// the test keeps what the window keeps between presses. After every press, by the identity of each file: no
// file is left under a temporary name unless the log names it, no file outside the batch changed its name,
// and an undo gives back only files its command renamed, each to the name it had (all of them, when it was
// not stopped and found each one where its command put it, with nothing in the way).
//
// Each case lays out one folder twice, the working folder and a twin of the same path length. The commands
// run on the working folder; the same batch is replayed on the twin with the kernel's own no-replace rename,
// one call per rename, which tells for each rename whether it can succeed and so what the log must hold.
// After every command both folders must hold the same tree, the log must be the replayed one, and the
// working folder must hold exactly the file contents it started with (each file has a content of its own).
// A third of the cases run every rename of the program through its link-then-unlink fallback; the replay
// then knows that a folder cannot be moved that way. A quarter of the batches are stopped before one of
// their entries, as by "Interrompre"; the replay finds the slow way how many entries the stopped batch can
// finish, comparing paths as the file system names them (a run of separators is one, letter case where the
// platform folds it, one file under two paths), finishes those, and checks the count the batch gives.
//
// Without settings the test runs the fixed list of seeds below, the same cases on every run. Set
// KALVISTO_PROPERTY_SEED for the first case's seed instead (case i has seed + i) and KALVISTO_PROPERTY_CASES
// for the number of cases, or with a trailing "s" a time budget in seconds (default: 3s); scripts/soak.sh
// runs random seeds that way. A failing case prints the two settings that replay it alone.
#include "commands/batch_report.h"
#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "commands/source_list.h"
#include "commands/undo.h"
#include "engine/batch_journal.h"
#include "engine/batch_rename.h"
#include "engine/command_kinds.h"
#include "engine/failure_reasons.h"
#include "engine/names.h"
#include "engine/rename_primitive.h"
#include "tests/support/stop_after.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kalvisto::Batch;
using kalvisto::BatchEntry;
using kalvisto::FailureBlock;
using kalvisto::testing::TempFolder;
using Rng = std::mt19937_64;
using Lines = std::vector<std::string>;

// ---- Settings ---------------------------------------------------------------------------------------------

// The seeds the test command runs, each for kCasesPerSeed cases (seed, seed + 1, ...): about thirty seconds
// in all here, most of it waiting for the journals and folders to reach the disk. A seed that once failed
// stays in the list, first among them 8808070036510060613 (a "/" typed in Debut, see the fixture below).
const std::uint64_t kFixedSeeds[] = { 8808070036510060613ULL, 10907637709149890425ULL, 5853116298391516813ULL,
    18294895968685143549ULL, 4934538665517173799ULL, 993335218244174561ULL, 14731394706059270734ULL,
    9666602936658271470ULL, 9167533365604056315ULL, 9167533365604056405ULL, 9954399292819231651ULL,
    14307830460099985032ULL, 8213558759300625665ULL, 9548215268280922435ULL, 15738668635185317287ULL };
constexpr std::uint64_t kCasesPerSeed = 24;

struct SeedRun {
    std::uint64_t seed = 0;
    std::uint64_t cases = std::numeric_limits<std::uint64_t>::max();
    double seconds = std::numeric_limits<double>::infinity();
};

std::vector<SeedRun> runsFromEnvironment()
{
    const char* seed = std::getenv("KALVISTO_PROPERTY_SEED");
    if (!seed || !*seed) {
        std::vector<SeedRun> runs;
        for (const std::uint64_t fixed : kFixedSeeds)
            runs.push_back({ fixed, kCasesPerSeed });
        return runs;
    }
    SeedRun run { std::strtoull(seed, nullptr, 10) };
    run.seconds = 3.0;
    if (const char* cases = std::getenv("KALVISTO_PROPERTY_CASES"); cases && *cases) {
        const std::string text(cases);
        if (text.back() == 's') {
            run.seconds = std::strtod(text.c_str(), nullptr);
        } else {
            run.cases = std::strtoull(text.c_str(), nullptr, 10);
            run.seconds = std::numeric_limits<double>::infinity();
        }
    }
    return { run };
}

// ---- Random choices ---------------------------------------------------------------------------------------

std::uint64_t below(Rng& rng, std::uint64_t bound)
{
    return rng() % bound;
}

bool chance(Rng& rng, unsigned percent)
{
    return below(rng, 100) < percent;
}

template <typename T, std::size_t N> const T& pick(Rng& rng, const T (&choices)[N])
{
    return choices[below(rng, N)];
}

// The parts of names that make trouble: empty, separators of both kinds (into an existing subfolder, a
// missing one, a trailing one), the temporary suffix already there, a line break, bytes that are not UTF-8,
// a name part long enough to push a name past 255 bytes, the marker "*".
const std::string kLong(240, 'L');
const std::string kNameParts[] = { "", "", "a", "Im-", "Im_", ".jpg", ".jpg", "x", "sub/", "sub\\", "/",
    "nope/", "sub/deep/", ".temp", ".jpg.temp", "-\n-", "\xff\xfe", "\xc3\xa9", "*", kLong };

kalvisto::NamePattern randomPattern(Rng& rng)
{
    return { pick(rng, kNameParts), static_cast<std::uint8_t>(1 + below(rng, 4)), pick(rng, kNameParts) };
}

std::string digitsIn(std::uint64_t value, unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

// A number as a user may type it, in any of the forms the fields accept.
std::string typedNumber(Rng& rng, std::uint64_t value)
{
    switch (below(rng, 10)) {
    case 0:
        return "  " + std::to_string(value);
    case 1:
        return "\t+" + std::to_string(value);
    case 2:
        return "00" + std::to_string(value);
    case 3:
        return "$" + digitsIn(value, 16, true);
    case 4:
        return "0x" + digitsIn(value, 16, false);
    case 5:
        return "%" + digitsIn(value, 2, false);
    case 6:
        return "&" + digitsIn(value, 8, false);
    default:
        return std::to_string(value);
    }
}

const std::string kNotNumbers[] = { "", " ", "abc", "-1", "-0", "7 ", "1.5", "$", "0x", "4294967296", "12a",
    "\xc3\xa9", "$FFFFFFFF", "-$1" };

// ---- Folders ----------------------------------------------------------------------------------------------

// Every entry under a folder by its relative path: "d" for a folder, "f:" + content for a file.
using Tree = std::map<std::string, std::string>;

Tree treeOf(const std::string& root)
{
    Tree tree;
    const fs::path top(root);
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(top).string();
        if (it->symlink_status().type() == fs::file_type::directory) {
            tree[relative] = "d";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            tree[relative] = "f:" + std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

std::vector<std::string> contentsOf(const Tree& tree)
{
    std::vector<std::string> contents;
    for (const auto& [relative, entry] : tree) {
        if (entry != "d")
            contents.push_back(entry);
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

// Lays a random folder out under root: several numbered series with gaps, some of their temporary names
// already taken, folders bearing names the commands will want, files in subfolders, odd names. Returns the
// patterns of the series, which the commands then aim at more often than at random.
std::vector<kalvisto::NamePattern> layOut(Rng& rng, const std::string& root)
{
    std::vector<kalvisto::NamePattern> patterns;
    std::uint64_t made = 0;
    const auto makeFile = [&](const std::string& name) {
        const std::string at = root + "/" + name;
        std::error_code ignored;
        fs::create_directories(fs::path(at).parent_path(), ignored);
        const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return; // a taken name, a parent that is a file, a name over 255 bytes
        const std::string content = "content " + std::to_string(made++) + " " + std::to_string(rng());
        const bool written
            = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(fd);
        if (!written)
            ADD_FAILURE() << "cannot write " << at;
    };
    const auto makeFolder = [&](const std::string& name) {
        std::error_code ignored;
        fs::create_directories(fs::path(root + "/" + name), ignored);
    };

    makeFolder("sub");
    makeFolder("sub/deep");
    const std::uint64_t series = 1 + below(rng, 4);
    for (std::uint64_t s = 0; s < series; ++s) {
        const kalvisto::NamePattern pattern = randomPattern(rng);
        patterns.push_back(pattern);
        for (std::uint64_t number = 0; number < 16; ++number) {
            const std::string name = kalvisto::numberedName(pattern, number);
            const auto roll = below(rng, 100);
            if (roll < 50)
                makeFile(name);
            else if (roll < 56)
                makeFile(name + ".temp");
            else if (roll < 60)
                makeFolder(name);
            else if (roll < 63)
                makeFile(name + "/inside");
            if (chance(rng, 8))
                makeFile(name + ".temp");
        }
    }
    const std::string oddNames[]
        = { "b.jpg", "b.jpg.temp", "line\nbreak.jpg", "\xff.jpg", "\xc3\xa9t\xc3\xa9.jpg",
              std::string(255, 'm'), "sub/inside.jpg", "sub/deep/inside.jpg", "back\\slash.jpg", "*" };
    for (const auto& name : oddNames) {
        if (chance(rng, 40))
            makeFile(name);
    }
    return patterns;
}

void copyTree(const Tree& tree, const std::string& root)
{
    // The map's order puts every folder before what it holds.
    for (const auto& [relative, entry] : tree) {
        const std::string at = root + "/" + relative;
        if (entry == "d") {
            fs::create_directory(fs::path(at));
        } else {
            std::ofstream out(fs::path(at), std::ios::binary);
            out << std::string_view(entry).substr(2);
        }
    }
}

// ---- The replay -------------------------------------------------------------------------------------------

// One rename as the kernel does it without replacing; on the fallback's road a folder cannot be moved.
bool kernelRename(const std::string& from, const std::string& to, bool fallback)
{
    // The fallback's road looks at the file first, for its device: its failure may be that step's error.
    struct stat status { };
    if (fallback && ::lstat(from.c_str(), &status) != 0)
        return false;
    if (fallback && S_ISDIR(status.st_mode)) {
        errno = EINVAL;
        return false;
    }
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

struct Replay {
    // The blocks and the lines naming files left under a temporary name, without the lines that count the
    // entries left in place.
    Lines lines;
    std::uint64_t leftInPlace = 0; // what those lines must add up to
    std::vector<std::string> stranded; // the temporary paths named
    std::vector<bool> completed;
    std::uint64_t renames = 0;
    std::uint64_t failures = 0;
    // What the line after a stopped batch counts.
    std::uint64_t total = 0;
    std::uint64_t reached = 0;
    std::uint64_t renamed = 0;
    std::uint64_t givenBack = 0;
};

// Whether two path texts name one entry as far as their text tells, compared the way the file system
// compares them: a run of separators is one separator, and where the platform folds letter case, so does
// the comparison.
bool sameText(const std::string& a, const std::string& b)
{
    const auto fold = [](char c) {
#if defined(__APPLE__)
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
#else
        return c;
#endif
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == '/' && b[j] == '/') {
            while (i < a.size() && a[i] == '/')
                ++i;
            while (j < b.size() && b[j] == '/')
                ++j;
            continue;
        }
        if (fold(a[i]) != fold(b[j]))
            return false;
        ++i;
        ++j;
    }
    return i == a.size() && j == b.size();
}

// Whether two paths on the twin name one file that is there, by the file's identity: the texts can differ
// and still name one file (a trailing separator after a folder's name, a folder reached another way).
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first { };
    struct stat second { };
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<BatchEntry> entriesOf(const Batch& batch)
{
    std::vector<BatchEntry> entries(batch.size());
    for (std::uint64_t index = 0; index < batch.size(); ++index)
        batch.entryAt(index, entries[index]);
    return entries;
}

// Whether entry other keeps its file on its current path in phase two when the first count entries of a
// batch stopped before entry reached are finished: phase one did not reach it, or moved it and it is beyond
// them, so it gets its name back. One whose phase one failed stays too, but a whole batch would fail on it
// just the same: not the stop's doing.
bool staysBecauseOfTheStop(
    std::uint64_t other, std::uint64_t count, std::uint64_t reached, const std::vector<bool>& moved)
{
    return other >= count && (other >= reached || moved[other]);
}

// How many entries, from the first, a batch stopped before entry reached can finish, found the slow way by
// their path texts: the most entries none of whose final paths names the current path of a file that stays
// where it is because of the stop.
std::uint64_t finishableByText(
    const std::vector<BatchEntry>& entries, std::uint64_t reached, const std::vector<bool>& moved)
{
    for (std::uint64_t count = reached; count > 0; --count) {
        bool free = true;
        for (std::uint64_t entry = 0; entry < count && free; ++entry) {
            for (std::uint64_t other = count; other < entries.size() && free; ++other) {
                free = !(staysBecauseOfTheStop(other, count, reached, moved)
                    && sameText(entries[entry].final, entries[other].current));
            }
        }
        if (free)
            return count;
    }
    return 0;
}

// The folder part of a path as the engine splits it (the text before its last separator) and its last name.
std::string folderPart(const std::string& path)
{
    std::size_t at = path.size();
    while (at > 0 && path[at - 1] != '/')
        --at;
    if (at == 0)
        return ".";
    return at == 1 ? path.substr(0, 1) : path.substr(0, at - 1);
}

std::string lastName(const std::string& path)
{
    const std::size_t at = path.find_last_of('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

enum class FolderState { Folder, Missing, Unknown };

FolderState folderState(const std::string& folder, dev_t& device)
{
    struct stat status { };
    if (::stat(folder.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FolderState::Missing : FolderState::Unknown;
    device = status.st_dev;
    return S_ISDIR(status.st_mode) ? FolderState::Folder : FolderState::Missing;
}

// The entries of a batch that cannot reach their final paths, found the slow way on paths (the twin's):
// the final path's folder missing or on another device, a final name over the folder's limit, or a final
// path held by something that stays: no entry's file, or the file of entries that all stay themselves. The
// file of an entry is the entries whose current path has the final path's text, or else, for a file with a
// single name, its identity. An entry whose own file is not there is left to phase one, and so is one whose
// temporary path another file holds, but its file stays.
std::vector<bool> leftInPlace(const std::vector<BatchEntry>& entries)
{
    const std::size_t count = entries.size();
    std::vector<bool> stays(count, false);
    // Phase one is tried and fails, since the temporary path is taken: the file stays, but the entry is not
    // left in place.
    std::vector<bool> tried(count, false);
    std::vector<bool> held(count, false);
    std::vector<std::vector<std::size_t>> holders(count);
    for (std::size_t i = 0; i < count; ++i) {
        dev_t fromDevice = 0;
        dev_t toDevice = 0;
        const std::string toFolder = folderPart(entries[i].final);
        const FolderState from = folderState(folderPart(entries[i].current), fromDevice);
        if (from == FolderState::Missing)
            continue;
        const FolderState to = folderState(toFolder, toDevice);
        if (to == FolderState::Missing
            || (to == FolderState::Folder && from == FolderState::Folder && toDevice != fromDevice)) {
            stays[i] = true;
            continue;
        }
        const long nameMax = to == FolderState::Folder ? ::pathconf(toFolder.c_str(), _PC_NAME_MAX) : -1;
        if (nameMax > 0 && lastName(entries[i].final).size() > static_cast<std::size_t>(nameMax)) {
            stays[i] = true;
            continue;
        }
        struct stat temporary { };
        struct stat own { };
        if (entries[i].current != entries[i].temporary
            && ::lstat(entries[i].temporary.c_str(), &temporary) == 0
            && !(::lstat(entries[i].current.c_str(), &own) == 0 && own.st_dev == temporary.st_dev
                && own.st_ino == temporary.st_ino)) {
            tried[i] = true;
            continue;
        }
        struct stat target { };
        if (::lstat(entries[i].final.c_str(), &target) != 0)
            continue;
        held[i] = true;
        for (std::size_t j = 0; j < count; ++j) {
            if (sameText(entries[i].final, entries[j].current))
                holders[i].push_back(j);
        }
        if (holders[i].empty() && (S_ISDIR(target.st_mode) || target.st_nlink == 1)) {
            for (std::size_t j = 0; j < count; ++j) {
                struct stat file { };
                if (::lstat(entries[j].current.c_str(), &file) == 0 && file.st_dev == target.st_dev
                    && file.st_ino == target.st_ino)
                    holders[i].push_back(j);
            }
        }
        stays[i] = holders[i].empty();
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (stays[i] || !held[i] || holders[i].empty())
                continue;
            if (std::all_of(holders[i].begin(), holders[i].end(),
                    [&](std::size_t j) { return stays[j] || tried[j]; })) {
                stays[i] = true;
                changed = true;
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        struct stat file { };
        if (stays[i] && ::lstat(entries[i].current.c_str(), &file) != 0)
            stays[i] = false;
    }
    return stays;
}

// Runs batch's two phases on the twin, whose path replaces the working folder's at the start of each path,
// and writes the blocks that the working folder's log must receive. A batch stopped before entry stop of
// phase one finishes the most entries, from the first, whose final paths no file that stays because of the
// stop holds by the text of its path, and gives the names of the other files it moved back, last moved
// first; should one of those files then still be the file a kept final path names, the kept entries go
// back too and none is finished. finished is the count the run says it finished.
Replay replay(const Batch& batch, const FailureBlock& phaseOne, const FailureBlock& phaseTwo,
    const std::string& folder, const std::string& twin, bool fallback, std::uint64_t stop,
    std::uint64_t finished)
{
    Replay result;
    const auto onTwin = [&](const std::string& path) {
        EXPECT_EQ(path.compare(0, folder.size(), folder), 0) << path;
        return twin + path.substr(folder.size());
    };
    // The reason of each failure, by what the kernel answered; the batch ends with a line per reason.
    kalvisto::FailureTally reasons;
    // tried: the block follows a rename that failed, rather than standing for one not tried.
    const auto block = [&](const FailureBlock& variant, const std::string& first, const std::string& second,
                           bool tried = true) {
        if (tried)
            reasons.count(kalvisto::failureReasonOf(errno), second);
        result.lines.emplace_back(variant.header);
        result.lines.push_back(std::string(variant.firstLabel) + first);
        result.lines.push_back(std::string(variant.secondLabel) + second);
        ++result.failures;
    };
    const std::vector<BatchEntry> entries = entriesOf(batch);
    std::vector<BatchEntry> onTheTwin = entries;
    for (auto& entry : onTheTwin)
        entry = { onTwin(entry.current), onTwin(entry.temporary), onTwin(entry.final) };
    const std::vector<bool> left = leftInPlace(onTheTwin);
    const std::uint64_t reached = std::min(stop, batch.size());
    result.total = batch.size();
    result.reached = reached;
    EXPECT_LE(finished, reached) << "a stopped batch finished entries that phase one never reached";
    const auto inPlace
        = [&](std::uint64_t index) { return entries[index].current == entries[index].temporary; };
    const auto stranded = [&](std::uint64_t index) {
        result.lines.push_back(std::string(kalvisto::kStrandedLine) + entries[index].temporary);
        result.stranded.push_back(entries[index].temporary);
    };
    std::vector<bool> moved;
    for (std::uint64_t index = 0; index < reached; ++index) {
        if (left[index] || inPlace(index)) {
            moved.push_back(!left[index]);
            continue;
        }
        // A current path that an entry before has just taken as its temporary path holds that entry's
        // file, not this one's: the entry fails as the missing file it is.
        bool anotherEntrysFile = false;
        for (std::uint64_t before = 0; before < index && !anotherEntrysFile; ++before) {
            anotherEntrysFile = moved[before] && !inPlace(before)
                && kalvisto::comparablePath(entries[before].temporary)
                    == kalvisto::comparablePath(entries[index].current);
        }
        if (anotherEntrysFile) {
            moved.push_back(false);
            errno = ENOENT;
            block(phaseOne, entries[index].current, entries[index].temporary);
            continue;
        }
        ++result.renames;
        moved.push_back(kernelRename(onTheTwin[index].current, onTheTwin[index].temporary, fallback));
        if (!moved.back())
            block(phaseOne, entries[index].current, entries[index].temporary);
    }
    const auto giveBack = [&](std::uint64_t from, std::uint64_t end) {
        for (std::uint64_t index = end; index-- > from;) {
            if (!moved[index] || inPlace(index))
                continue;
            ++result.renames;
            if (kernelRename(onTheTwin[index].temporary, onTheTwin[index].current, fallback)) {
                ++result.givenBack;
            } else {
                block(phaseTwo, entries[index].temporary, entries[index].current);
                stranded(index);
            }
        }
    };
    std::uint64_t kept = reached;
    if (reached < batch.size()) {
        kept = finishableByText(entries, reached, moved);
        giveBack(kept, reached);
        bool inTheWay = false;
        for (std::uint64_t entry = 0; entry < kept && !inTheWay; ++entry) {
            for (std::uint64_t other = kept; other < entries.size() && !inTheWay; ++other) {
                inTheWay = staysBecauseOfTheStop(other, kept, reached, moved)
                    && sameFile(onTheTwin[entry].final, onTheTwin[other].current);
            }
        }
        if (inTheWay) {
            giveBack(0, kept);
            kept = 0;
        }
        EXPECT_EQ(finished, kept) << "entries a stopped batch finished";
    }
    // Phase two tries only the files that phase one moved; every other entry has its block all the same.
    std::vector<std::uint64_t> refused;
    for (std::uint64_t index = 0; index < kept; ++index) {
        bool renamed = false;
        if (moved[index]) {
            ++result.renames;
            renamed = kernelRename(onTheTwin[index].temporary, onTheTwin[index].final, fallback);
            if (!renamed)
                refused.push_back(index);
        }
        result.completed.push_back(renamed);
        result.renamed += renamed ? 1 : 0;
        if (!renamed)
            block(phaseTwo, entries[index].temporary, entries[index].final, moved[index]);
        result.leftInPlace += left[index] ? 1 : 0;
    }
    for (auto index = refused.rbegin(); index != refused.rend(); ++index) {
        if (inPlace(*index))
            continue;
        ++result.renames;
        if (kernelRename(onTheTwin[*index].temporary, onTheTwin[*index].current, fallback)) {
            ++result.givenBack;
        } else {
            reasons.count(kalvisto::failureReasonOf(errno), entries[*index].current);
            stranded(*index);
        }
    }
    kalvisto::LineLog told;
    reasons.writeTo(told);
    result.lines.insert(result.lines.end(), told.lines.begin(), told.lines.end());
    // The commands run their batches with a journal, which stays, and says so, while a file is left under
    // its temporary name.
    if (!result.stranded.empty())
        result.lines.emplace_back(kalvisto::kJournalKeptLine);
    return result;
}

// ---- Where each file is ---------------------------------------------------------------------------------

// A file or a folder by its identity, which a rename keeps, whichever way the rename went.
using Identity = std::pair<dev_t, ino_t>;

bool identityOf(const std::string& path, Identity& identity)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0)
        return false;
    identity = { status.st_dev, status.st_ino };
    return true;
}

// Where an entry stands: the folder that holds it, by identity, and its name there; its path from the root
// says it to people.
struct Place {
    Identity folder;
    std::string name;
    std::string path;
    [[nodiscard]] bool sameAs(const Place& other) const
    {
        return folder == other.folder && name == other.name;
    }
};
using Places = std::map<Identity, Place>;

void placesUnder(
    const std::string& folder, const Identity& folderIdentity, const std::string& relative, Places& places)
{
    for (const auto& entry : fs::directory_iterator(fs::path(folder))) {
        const std::string name = entry.path().filename().string();
        Identity identity;
        if (!identityOf(entry.path().string(), identity))
            continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        places[identity] = { folderIdentity, name, path };
        if (entry.symlink_status().type() == fs::file_type::directory)
            placesUnder(entry.path().string(), identity, path, places);
    }
}

Places placesOf(const std::string& root)
{
    Places places;
    Identity rootIdentity;
    if (identityOf(root, rootIdentity))
        placesUnder(root, rootIdentity, "", places);
    return places;
}

// What a rename changed: the entries whose folder or name is no longer the same, and the place each left.
struct Move {
    Place from;
    Place to;
};
using Moves = std::map<Identity, Move>;

Moves movesBetween(const Places& before, const Places& after)
{
    Moves moves;
    for (const auto& [identity, place] : before) {
        const auto now = after.find(identity);
        if (now != after.end() && !now->second.sameAs(place))
            moves[identity] = { place, now->second };
    }
    return moves;
}

// The files of a batch as it starts: those its entries' current paths name.
std::set<Identity> filesOf(const std::vector<BatchEntry>& entries)
{
    std::set<Identity> files;
    for (const auto& entry : entries) {
        Identity identity;
        if (identityOf(entry.current, identity))
            files.insert(identity);
    }
    return files;
}

// Whether an undo can find every file its command moved and give it its name back, as far as the places
// tell: each of them is still where the command put it, under the same path, and the place each came from
// is in a folder still at its path, and free or held by one of those files.
bool allCanGoBack(const Moves& command, const Places& now)
{
    std::map<std::string, Identity> byPath;
    for (const auto& [identity, place] : now)
        byPath[place.path] = identity;
    for (const auto& [identity, move] : command) {
        const auto at = now.find(identity);
        if (at == now.end() || !at->second.sameAs(move.to) || at->second.path != move.to.path)
            return false;
        const std::size_t slash = move.from.path.rfind('/');
        if (slash != std::string::npos) {
            const auto folder = now.find(move.from.folder);
            if (folder == now.end() || folder->second.path != move.from.path.substr(0, slash))
                return false;
        }
        const auto holder = byPath.find(move.from.path);
        if (holder != byPath.end() && command.count(holder->second) == 0)
            return false;
    }
    return true;
}

// ---- One case ---------------------------------------------------------------------------------------------

struct Counts {
    std::uint64_t cases = 0;
    std::uint64_t fallbackCases = 0;
    std::uint64_t commands = 0; // batches run: commands and undos that passed their checks
    std::uint64_t refused = 0; // commands refused by their checks
    std::uint64_t stopped = 0; // batches stopped in phase one, as by "Interrompre"
    std::uint64_t edits = 0; // source list edits
    std::uint64_t renames = 0;
    std::uint64_t failedRenames = 0;
};

// Gives every rename to the fallback for as long as it lives.
class AllThroughTheFallback {
public:
    explicit AllThroughTheFallback(bool on)
    {
        if (on)
            kalvisto::detail::refuseAtomicNoReplace(std::numeric_limits<std::uint64_t>::max());
    }
    ~AllThroughTheFallback() { kalvisto::detail::refuseAtomicNoReplace(0); }
    AllThroughTheFallback(const AllThroughTheFallback&) = delete;
    AllThroughTheFallback& operator=(const AllThroughTheFallback&) = delete;
};

// What one press of a button that runs a batch did, as the model saw it.
struct Pressed {
    Replay expected;
    Places before; // where every file was when the press started
    Moves moves; // the files whose names it changed
    // Those of them that now bear a final path of the batch: what it renamed, and what its undo is for. A
    // file it left under a temporary name is the log's to tell, not the undo's to give back.
    Moves renamed;
};

class Case {
public:
    Case(std::uint64_t seed, Counts& counts)
        : rng_(seed)
        , outside_(seed ^ 0x5DEECE66DULL)
        , counts_(counts)
        , fallback_(below(rng_, 3) == 0)
    {
    }

    void run()
    {
        ASSERT_EQ(work_.path().size(), twin_.path().size());
        const AllThroughTheFallback road(fallback_);
        series_ = layOut(rng_, work_.path());
        const Tree laid = treeOf(work_.path());
        copyTree(laid, twin_.path());
        ASSERT_EQ(treeOf(twin_.path()), laid);
        contents_ = contentsOf(laid);
        start_ = placesOf(work_.path());
        for (const auto& [identity, place] : start_)
            held_[identity].insert(place.path);
        ++counts_.cases;
        counts_.fallbackCases += fallback_ ? 1 : 0;

        const std::uint64_t steps = 4 + below(rng_, 21);
        for (std::uint64_t step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            if (chance(outside_, 30))
                renameFromOutside();
            switch (below(rng_, 9)) {
            case 0:
            case 1:
                renommer();
                break;
            case 2:
                defaire();
                break;
            case 3:
            case 4:
                ajouter();
                break;
            case 5:
                retirerOuRotation();
                break;
            case 6:
            case 7:
                numeroter();
                break;
            default:
                numeroteDefaire();
                break;
            }
        }
    }

private:
    // Most commands aim at a series of the folder, so that renames succeed as well as fail, and many a new
    // name is one that another file of the folder or of the batch holds.
    kalvisto::NamePattern aimedPattern(unsigned percent)
    {
        if (chance(rng_, percent))
            return series_[below(rng_, series_.size())];
        return randomPattern(rng_);
    }

    // Where a batch of size entries is stopped, as a user pressing "Interrompre" would: now and then before
    // one of its entries, mostly never.
    std::uint64_t stopFor(std::uint64_t size)
    {
        const std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
        return chance(rng_, 25) ? below(rng_, size + 1) : never;
    }

    // "Renommer" with fields as a user might fill them, valid or not.
    void renommer()
    {
        kalvisto::RenommerFields fields;
        fields.dossier = chance(rng_, 5) ? std::string() : work_.path();
        const kalvisto::NamePattern source = aimedPattern(75);
        const kalvisto::NamePattern dest = aimedPattern(50);
        fields.debut1 = source.Debut;
        fields.nbChi1 = source.NbChi;
        fields.fin1 = source.Fin;
        fields.debut2 = dest.Debut;
        fields.nbChi2 = dest.NbChi;
        fields.fin2 = dest.Fin;
        const std::uint64_t first = below(rng_, 14);
        const std::uint64_t last = chance(rng_, 5) ? first - (first > 0 ? 1 : 0) : first + below(rng_, 14);
        fields.valIni1 = chance(rng_, 5) ? pick(rng_, kNotNumbers) : typedNumber(rng_, first);
        fields.valFin1 = chance(rng_, 5) ? pick(rng_, kNotNumbers) : typedNumber(rng_, last);
        // Destinations near the top of the 32-bit range wrap round to 0.
        const std::uint64_t destFirst = chance(rng_, 10) ? 4294967290 + below(rng_, 6) : below(rng_, 16);
        fields.valIni2 = chance(rng_, 5) ? pick(rng_, kNotNumbers) : typedNumber(rng_, destFirst);

        const kalvisto::RenommerCheck check = kalvisto::checkRenommer(fields);
        if (!check.command) {
            ++counts_.refused;
            return;
        }
        const kalvisto::TCmdRen command = *check.command;
        const kalvisto::PatternBatch batch(command);
        kalvisto::RenommeStep step;
        const Pressed pressed = pressRenomme(
            "Renommer", batch, step, [&](kalvisto::MessageLog& log, kalvisto::BatchProgress& progress) {
                return kalvisto::renommer(command, log, progress);
            });
        keepRenommeUndo(step, pressed);
    }

    // "Défaire" of page "Renomme": the files the last press renamed, each given the name it had before it,
    // wherever it is now.
    void defaire()
    {
        if (!defaireEnabled_)
            return;
        const kalvisto::UndoPlan plan = kalvisto::planUndo(work_.path(), renommeUndo_.files);
        const kalvisto::UndoBatch batch(
            work_.path(), renommeUndo_.files, plan, kalvisto::TemporaryBeside::OldName);
        kalvisto::RenommeStep step;
        const Pressed pressed = pressRenomme("Défaire (Renomme)", batch, step,
            [&](kalvisto::MessageLog& log, kalvisto::BatchProgress& progress) {
                return kalvisto::defaire(renommeUndo_, log, progress);
            });
        checkUndo("Défaire (Renomme)", renommeMoves_, pressed);
        // The next "Défaire" renames again each file now under the name its command took it from, back to
        // the name the command gave it: the two namings alternate.
        const Places now = placesOf(work_.path());
        Moves next;
        for (const auto& [identity, move] : renommeMoves_) {
            const auto at = now.find(identity);
            if (at != now.end() && at->second.sameAs(move.from))
                next[identity] = { move.to, move.from };
        }
        EXPECT_EQ(step.undo.has_value(), !next.empty()) << "Défaire (Renomme): what the next one undoes";
        if (!step.undo)
            return;
        renommeUndo_ = std::move(*step.undo);
        renommeMoves_ = std::move(next);
    }

    // A press of a button of page "Renomme" that runs batch through call, whose step it keeps in step.
    template <typename Call>
    Pressed pressRenomme(const char* what, const Batch& batch, kalvisto::RenommeStep& step, Call call)
    {
        EXPECT_LE(batch.size(), 64U) << what << ": a range the fields never asked for";
        return press(what, batch, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo,
            [&](kalvisto::MessageLog& log, kalvisto::BatchProgress& progress) {
                step = call(log, progress);
                return step.run;
            });
    }

    // What the window keeps for the next "Défaire" of page "Renomme": the renames of this press, unless it
    // renamed nothing.
    void keepRenommeUndo(kalvisto::RenommeStep& step, const Pressed& pressed)
    {
        if (!step.undo) {
            EXPECT_TRUE(pressed.renamed.empty()) << "a press that leaves no undo renamed files";
            return;
        }
        renommeUndo_ = std::move(*step.undo);
        renommeMoves_ = pressed.renamed;
        defaireEnabled_ = true;
    }

    // Another program renames a file of the working folder between two presses, the same on the twin: to a
    // name of its own, to a free name of a series (maybe the old name of a file an undo looks for), or two
    // files swap their names.
    void renameFromOutside()
    {
        for (const auto& [identity, place] : placesOf(work_.path()))
            held_[identity].insert(place.path);
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(fs::path(work_.path()))) {
            if (entry.symlink_status().type() == fs::file_type::regular)
                files.push_back(entry.path().filename().string());
        }
        if (files.empty())
            return;
        std::sort(files.begin(), files.end());
        const std::string from = files[below(outside_, files.size())];
        const auto renameBoth = [&](const std::string& one, const std::string& other) {
            const bool here = kernelRename(work_.path() + "/" + one, work_.path() + "/" + other, false);
            const bool there = kernelRename(twin_.path() + "/" + one, twin_.path() + "/" + other, false);
            EXPECT_EQ(here, there) << "another program's rename of " << one << " to " << other;
        };
        const std::uint64_t way = below(outside_, 3);
        if (way == 2 && files.size() > 1) {
            const std::string other = files[below(outside_, files.size())];
            if (other == from)
                return;
            renameBoth(from, "swapped by another program");
            renameBoth(other, from);
            renameBoth("swapped by another program", other);
        } else if (way == 1 && !series_.empty()) {
            const kalvisto::NamePattern& pattern = series_[below(outside_, series_.size())];
            const std::string to
                = kalvisto::numberedName(pattern, static_cast<std::uint32_t>(below(outside_, 20)));
            std::error_code unreadable;
            const bool free
                = !fs::exists(fs::symlink_status(fs::path(work_.path()) / to, unreadable)) && !unreadable;
            if (to.find('/') == std::string::npos && free)
                renameBoth(from, to);
        } else {
            renameBoth(from, "renamed by another program " + std::to_string(++outsideRenames_));
        }
        for (const auto& [identity, place] : placesOf(work_.path()))
            held_[identity].insert(place.path);
        EXPECT_EQ(treeOf(work_.path()), treeOf(twin_.path())) << "another program's renames";
    }

    // "Ajouter la sélection à la source" from the folder list: the working folder's files, a random
    // selection. Now and then a name that the folder list would not offer joins too, as after an undo in
    // another folder: a missing file, a folder, a name with its temporary suffix.
    void ajouter()
    {
        ++counts_.edits;
        kalvisto::VectorNameList folderList;
        for (const auto& entry : fs::directory_iterator(fs::path(work_.path()))) {
            if (entry.symlink_status().type() == fs::file_type::regular)
                folderList.entries.push_back({ entry.path().filename().string(), chance(rng_, 35) });
        }
        std::sort(folderList.entries.begin(), folderList.entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
        kalvisto::appendSelection(folderList, source_);
        if (chance(rng_, 20)) {
            const std::string strays[] = { "missing.jpg", "sub", "b.jpg.temp", "sub/inside.jpg", "nope/x.jpg",
                std::string(256, 'm') };
            source_.append(pick(rng_, strays));
        }
    }

    void retirerOuRotation()
    {
        ++counts_.edits;
        for (auto& entry : source_.entries)
            entry.selected = chance(rng_, 30);
        if (chance(rng_, 50))
            kalvisto::removeSelection(source_);
        else
            kalvisto::rotateSelection(source_);
    }

    void numeroter()
    {
        kalvisto::NumeroteFields fields;
        fields.dossier = work_.path();
        fields.sourceCount = source_.count();
        const kalvisto::NamePattern dest = aimedPattern(50);
        fields.debut = dest.Debut;
        fields.nbChi = dest.NbChi;
        fields.fin = chance(rng_, 35) ? std::string("*") : dest.Fin;
        // Start values just under 2^31 make the numbers grow past it.
        const std::uint64_t first = chance(rng_, 10) ? 2147483640 + below(rng_, 8) : below(rng_, 20);
        fields.valIni = chance(rng_, 8) ? pick(rng_, kNotNumbers) : typedNumber(rng_, first);

        const kalvisto::NumeroteCheck check = kalvisto::checkNumerote(fields);
        if (!check.record) {
            ++counts_.refused;
            return;
        }
        const std::vector<std::string> names = sourceNames();
        kalvisto::TRegretsNumerote record = *check.record;
        // Now and then the user presses again with the fields a stop left, which carries that numbering on.
        if (carryOn_ && chance(rng_, 50))
            record = *carryOn_;
        const bool carriedOn = carryOn_ && kalvisto::carriesOn(*carryOn_, record);
        const kalvisto::NumberingBatch batch(record, names);
        kalvisto::NumeroteStep step;
        const Pressed pressed = press("Numéroter la source", batch, kalvisto::kNumberingPhaseOne,
            kalvisto::kNumberingPhaseTwo, [&](kalvisto::MessageLog& log, kalvisto::BatchProgress& progress) {
                step = kalvisto::numeroter(record, names, log, progress);
                return step.run;
            });
        const auto attempted = static_cast<std::ptrdiff_t>(step.run.kept);
        // The source keeps what a stop did not come to, for the next press to carry the series on.
        EXPECT_EQ(step.source,
            step.run.interrupted ? std::vector<std::string>(names.begin() + attempted, names.end())
                                 : std::vector<std::string> {});
        setSource(step.source);
        carryOn_ = step.carryOn;
        if (!step.regrets) {
            EXPECT_TRUE(pressed.renamed.empty()) << "a numbering that leaves no undo renamed files";
            return;
        }
        // The regrets list: the names the numbering finished, from the first, and the files that really
        // took their numbered names.
        EXPECT_EQ(step.regrets->names, std::vector<std::string>(names.begin(), names.begin() + attempted));
        // A file numbered onto its own name did not move: its undo has nothing to give back.
        std::vector<std::string> numbered;
        BatchEntry entry;
        for (std::size_t index = 0; index < pressed.expected.completed.size(); ++index) {
            batch.entryAt(index, entry);
            const bool inPlace
                = kalvisto::comparablePath(entry.current) == kalvisto::comparablePath(entry.final)
                && kalvisto::nameOf(entry.current) == kalvisto::nameOf(entry.final);
            if (pressed.expected.completed[index] && !inPlace)
                numbered.push_back(names[index]);
        }
        std::vector<std::string> kept;
        for (const auto& file : step.regrets->files)
            kept.push_back(file.oldName);
        EXPECT_EQ(kept, numbered) << "which names the numbering really numbered";
        if (carriedOn) {
            // The window keeps both parts of the numbering for one "Défaire".
            kalvisto::carryOnRegrets(regrets_, std::move(*step.regrets));
            // A file both parts renamed goes back to where it was before the first.
            for (const auto& [identity, move] : pressed.renamed) {
                const auto [at, added] = numberingMoves_.insert({ identity, move });
                if (!added)
                    at->second.to = move.to;
            }
            return;
        }
        record_ = record;
        regrets_ = std::move(*step.regrets);
        numberingMoves_ = pressed.renamed;
        numeroteDefaireEnabled_ = true;
    }

    // "Défaire" of page "Numérote"; a stopped undo leaves the names it did not reach numbered, for a later
    // undo, and the button enabled.
    void numeroteDefaire()
    {
        if (!numeroteDefaireEnabled_)
            return;
        const kalvisto::UndoPlan plan = kalvisto::planUndo(record_.Dossier, regrets_.files);
        const kalvisto::UndoBatch batch(
            record_.Dossier, regrets_.files, plan, kalvisto::TemporaryBeside::PresentName);
        const std::vector<std::string> before = sourceNames();
        kalvisto::NumeroteDefaireStep step;
        const Pressed pressed = press("Défaire (Numérote)", batch, kalvisto::kUndoPhaseOne,
            kalvisto::kUndoPhaseTwo, [&](kalvisto::MessageLog& log, kalvisto::BatchProgress& progress) {
                step = kalvisto::numeroteDefaire(record_, regrets_, before, log, progress);
                return step.run;
            });
        checkUndo("Défaire (Numérote)", numberingMoves_, pressed);
        // What is under its old name now is no longer the numbering's to undo; the rest stays for a later
        // press.
        carryOn_.reset();
        const Places now = placesOf(work_.path());
        std::erase_if(numberingMoves_, [&](const auto& item) {
            const auto at = now.find(item.first);
            return at != now.end() && at->second.sameAs(item.second.from);
        });
        // The source shows the numbered names the undo came to, all of them unless it was stopped.
        const std::vector<std::string>& all = regrets_.names;
        if (!step.run.interrupted) {
            EXPECT_EQ(step.source, all);
        } else if (step.source != before) {
            ASSERT_LE(step.source.size(), all.size());
            EXPECT_TRUE(std::equal(step.source.begin(), step.source.end(), all.begin()));
        }
        setSource(step.source);
        regrets_ = std::move(step.regrets);
        numeroteDefaireEnabled_ = step.undoLeft;
    }

    [[nodiscard]] std::vector<std::string> sourceNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : source_.entries)
            names.push_back(entry.name);
        return names;
    }

    void setSource(const std::vector<std::string>& names)
    {
        source_.empty();
        for (const auto& name : names)
            source_.append(name);
    }

    // Runs batch through command, the entry point the window's handler calls, maybe stopped in phase one,
    // and checks the folder, the twin and the log afterwards.
    template <typename Command>
    Pressed press(const char* what, const Batch& batch, const FailureBlock& phaseOne,
        const FailureBlock& phaseTwo, Command command)
    {
        Pressed pressed;
        const std::uint64_t stop = stopFor(batch.size());
        kalvisto::testing::StopAfter progress(stop, 1);
        kalvisto::LineLog log;
        const std::vector<BatchEntry> entries = entriesOf(batch);
        const std::set<Identity> files = filesOf(entries);
        std::vector<Identity> ownFiles(entries.size());
        for (std::uint64_t index = 0; index < entries.size(); ++index)
            (void)identityOf(entries[index].current, ownFiles[index]);
        pressed.before = placesOf(work_.path());
        for (const auto& [identity, place] : pressed.before)
            held_[identity].insert(place.path);
        const kalvisto::BatchRun run = command(log, progress);
        const bool stopped = stop < batch.size();
        EXPECT_EQ(run.interrupted, stopped) << what;
        pressed.expected
            = replay(batch, phaseOne, phaseTwo, work_.path(), twin_.path(), fallback_, stop, run.kept);
        checkAfter(what, stopped, pressed.expected, log.lines);
        const Places after = placesOf(work_.path());
        pressed.moves = movesBetween(pressed.before, after);

        // No file outside the batch changed its name: a file moves only as an entry's own file, or inside a
        // folder that is one.
        for (const auto& [identity, move] : pressed.moves) {
            EXPECT_EQ(files.count(identity), 1U) << what << ": " << move.from.path << " became "
                                                 << move.to.path << ", a file outside the batch";
        }
        // No file is left under a temporary name of the batch unless the log names it. A temporary path of
        // one entry can be the final path of another (a name with the suffix in the source), and a file
        // there under its own new name is where it belongs.
        std::set<Identity> named;
        for (const auto& line : log.lines) {
            Identity identity;
            if (line.rfind(kalvisto::kStrandedLine, 0) == 0
                && identityOf(line.substr(kalvisto::kStrandedLine.size()), identity))
                named.insert(identity);
        }
        // Only an entry's own file counts as renamed there: the file of another entry left under its
        // temporary name, which is this entry's final path, is stranded, and the log must name it.
        std::set<Identity> atFinalPaths;
        for (std::uint64_t index = 0; index < entries.size(); ++index) {
            Identity identity;
            if (identityOf(entries[index].final, identity) && identity == ownFiles[index])
                atFinalPaths.insert(identity);
        }
        for (const auto& [identity, move] : pressed.moves) {
            if (atFinalPaths.count(identity) != 0)
                pressed.renamed.insert({ identity, move });
        }
        named.insert(atFinalPaths.begin(), atFinalPaths.end());
        for (const auto& entry : entries) {
            Identity identity;
            if (identityOf(entry.temporary, identity) && pressed.moves.count(identity) != 0) {
                EXPECT_EQ(named.count(identity), 1U)
                    << what << ": " << entry.temporary
                    << " was left under a temporary name, and the log does not say so";
            }
        }
        return pressed;
    }

    // Each undo brings back only files its command moved, each to the place it had; and when nothing stopped
    // it or stood in its way, every one of them.
    void checkUndo(const char* what, const Moves& command, const Pressed& undo)
    {
        // No undo ever gives a file a name that another file held at the start, unless the file held that
        // name itself before, whatever the presses and the other program did in between.
        std::map<std::string, Identity> startHolders;
        for (const auto& [identity, place] : start_)
            startHolders[place.path] = identity;
        for (const auto& [identity, move] : undo.renamed) {
            const auto holder = startHolders.find(move.to.path);
            const bool another = holder != startHolders.end() && holder->second != identity;
            EXPECT_EQ(held_[identity].count(move.to.path), 1U)
                << what << ": " << move.from.path << " became " << move.to.path << ", a name it never had"
                << (another ? ", which another file had at the start" : "");
        }
        for (const auto& [identity, move] : undo.renamed) {
            const auto moved = command.find(identity);
            if (moved == command.end()) {
                ADD_FAILURE() << what << ": " << move.from.path << " became " << move.to.path
                              << ", a file its command never moved";
                continue;
            }
            EXPECT_TRUE(move.to.sameAs(moved->second.from))
                << what << ": " << move.from.path << " became " << move.to.path << " instead of "
                << moved->second.from.path;
        }
        // Whether an undo can give a name back is the replay's to tell (a name with the temporary suffix
        // too long for its folder, a folder named with a trailing separator); what an undo that failed no
        // rename must have is every file of its command.
        if (undo.expected.reached < undo.expected.total || undo.expected.failures != 0
            || undo.expected.leftInPlace != 0 || !allCanGoBack(command, undo.before))
            return;
        for (const auto& [identity, move] : command) {
            EXPECT_EQ(undo.renamed.count(identity), 1U)
                << what << ": " << move.to.path << " was not given back its name " << move.from.path;
        }
    }

    void checkAfter(const char* what, bool stopped, const Replay& expected, const Lines& log)
    {
        ++counts_.commands;
        counts_.stopped += stopped ? 1 : 0;
        counts_.renames += expected.renames;
        counts_.failedRenames += expected.failures;
        const Tree after = treeOf(work_.path());
        // Nothing lost, nothing overwritten, nothing duplicated: the same contents, each as often as before.
        EXPECT_EQ(contentsOf(after), contents_) << what << ": the folder's file contents changed";
        // A stopped batch ends its log with the line that says what the stop did, by the model's counts.
        Lines told = log;
        if (stopped) {
            kalvisto::BatchRun counted;
            counted.total = expected.total;
            counted.reached = expected.reached;
            counted.renamed = expected.renamed;
            counted.givenBack = expected.givenBack;
            EXPECT_EQ(told.empty() ? std::string() : told.back(), kalvisto::interruptedLine(counted)) << what;
            if (!told.empty())
                told.pop_back();
        }
        // Every failed rename has its block and no block names a rename that succeeded: the log is the one
        // whose blocks the kernel's own answers on the twin produced, then the lines that count the entries
        // left in place, which add up to as many as the model left.
        Lines rest;
        std::uint64_t counted = 0;
        for (const auto& line : told) {
            const bool leftLine = line.size() > 4 && line.compare(0, 4, "*** ") == 0
                && std::isdigit(static_cast<unsigned char>(line[4]))
                && (line.find(" fichier garde son nom : ") != std::string::npos
                    || line.find(" fichiers gardent leur nom : ") != std::string::npos);
            // The program's own lines of an undo (the files it left as they were) and of a range (the
            // numbers with no file) say what the blocks show.
            const bool ownCount = line.rfind("*** Laissé", 0) == 0
                || (line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[4]))
                    && line.find(" de la plage n") != std::string::npos);
            if (leftLine)
                counted += std::strtoull(line.c_str() + 4, nullptr, 10);
            else if (!ownCount)
                rest.push_back(line);
        }
        EXPECT_EQ(rest, expected.lines) << what << ": the log is not the blocks of the renames that failed";
        EXPECT_EQ(counted, expected.leftInPlace) << what << ": the entries left in place are not counted";
        EXPECT_EQ(after, treeOf(twin_.path()))
            << what << ": the renames are not the ones the batch asked for";
    }

    Rng rng_;
    // The renames of another program between presses draw from a generator of their own, so that the
    // presses of a seed stay the ones it always made.
    Rng outside_;
    Counts& counts_;
    bool fallback_;
    TempFolder work_;
    TempFolder twin_;
    std::vector<std::string> contents_;
    std::vector<kalvisto::NamePattern> series_;
    kalvisto::VectorNameList source_;
    // What the window keeps for "Défaire" of page "Renomme", and the renames it stands for.
    kalvisto::RenommeUndo renommeUndo_;
    Moves renommeMoves_;
    bool defaireEnabled_ = false;
    // The same for page "Numérote".
    kalvisto::TRegretsNumerote record_;
    kalvisto::Regrets regrets_;
    Moves numberingMoves_;
    bool numeroteDefaireEnabled_ = false;
    std::optional<kalvisto::TRegretsNumerote> carryOn_;
    // Where every file was when the case started, and every path each file has held since.
    Places start_;
    std::map<Identity, std::set<std::string>> held_;
    std::uint64_t outsideRenames_ = 0;
};

// Seed 8808070036510060613, written out: a "/" typed in Debut gives the final path "folder//04x", which is
// the file "folder/04x" that an entry phase one did not reach still holds. Stopped after three entries, the
// numbering can keep only the first, and the model must say so too.
TEST(Property, ADoubledSeparatorNamesTheFileOfAnEntryNotReached)
{
    for (const bool fallback : { false, true }) {
        SCOPED_TRACE(fallback ? "through the fallback" : "with the no-replace flag");
        const AllThroughTheFallback road(fallback);
        const TempFolder work;
        const TempFolder twin;
        ASSERT_EQ(work.path().size(), twin.path().size());
        const std::vector<std::string> source = { "a", "b", "c", "04x" };
        for (const auto& name : source)
            work.write(name, name);
        copyTree(treeOf(work.path()), twin.path());
        const kalvisto::TRegretsNumerote record { work.path(), { "/", 3, 2, "x" } };
        const kalvisto::NumberingBatch batch(record, source);
        kalvisto::testing::StopAfter progress(3, 1);
        kalvisto::LineLog log;

        const kalvisto::NumeroteStep step = kalvisto::numeroter(record, source, log, progress);

        ASSERT_TRUE(step.regrets);
        EXPECT_EQ(step.regrets->names, std::vector<std::string> { "a" });
        EXPECT_EQ(step.source, (std::vector<std::string> { "b", "c", "04x" }));
        EXPECT_EQ(log.lines,
            Lines { "*** Interrompu : 1 fichier renommé, 2 rendus à leur ancien nom, 1 non tenté (sur 4)." });
        const Tree after = treeOf(work.path());
        EXPECT_EQ(after, (Tree { { "03x", "f:a" }, { "04x", "f:04x" }, { "b", "f:b" }, { "c", "f:c" } }));
        const Replay expected = replay(batch, kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo,
            work.path(), twin.path(), fallback, 3, step.run.kept);
        EXPECT_EQ(expected.lines, Lines {});
        EXPECT_EQ(expected.givenBack, 2U);
        EXPECT_EQ(treeOf(twin.path()), after);
    }
}

TEST(Property, NoCommandOrUndoLosesOverwritesOrDuplicatesAFileAndTheLogTellsEveryFailure)
{
    for (const SeedRun& run : runsFromEnvironment()) {
        Counts counts;
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed
            = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
        for (std::uint64_t index = 0; index < run.cases && elapsed() < run.seconds && !HasFailure();
             ++index) {
            const std::uint64_t seed = run.seed + index;
            SCOPED_TRACE("replay this case alone: KALVISTO_PROPERTY_SEED=" + std::to_string(seed)
                + " KALVISTO_PROPERTY_CASES=1 ctest -R property");
            Case(seed, counts).run();
        }
        std::cout << "property: seed " << run.seed << ", " << counts.cases << " cases ("
                  << counts.fallbackCases << " through the fallback), " << counts.commands << " batches run ("
                  << counts.stopped << " stopped in phase one), " << counts.refused
                  << " refused by their checks, " << counts.edits << " source edits, " << counts.renames
                  << " renames of which " << counts.failedRenames << " failed, in " << elapsed() << " s\n";
        EXPECT_GT(counts.cases, 0U);
        if (HasFailure())
            break;
    }
}

} // namespace
