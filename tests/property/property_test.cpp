// Random folders and random sequences of commands, through the real commands on real folders, with the
// promise that people give their photo folders to this program for: whatever the folder holds and whatever
// the user types, no command and no undo loses, overwrites or duplicates a file, and the log reports every
// rename that failed and no other.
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
#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "commands/source_list.h"
#include "engine/batch_rename.h"
#include "engine/failure_reasons.h"
#include "engine/names.h"
#include "engine/rename_primitive.h"
#include "tests/support/stop_after.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include <random>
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

// The seeds the test command runs, each for kCasesPerSeed cases (seed, seed + 1, ...): about three seconds in
// all. A seed that once failed stays in the list, first among them 8808070036510060613 (a "/" typed in
// Debut, see the fixture below).
const std::uint64_t kFixedSeeds[]
    = { 8808070036510060613ULL, 10907637709149890425ULL, 5853116298391516813ULL, 18294895968685143549ULL,
          4934538665517173799ULL, 993335218244174561ULL, 14731394706059270734ULL, 9666602936658271470ULL };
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
    Lines lines;
    std::vector<bool> completed;
    std::uint64_t renames = 0;
    std::uint64_t failures = 0;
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
    const auto block = [&](const FailureBlock& variant, const std::string& first, const std::string& second) {
        reasons.count(kalvisto::failureReasonOf(errno), second);
        result.lines.emplace_back(variant.header);
        result.lines.push_back(std::string(variant.firstLabel) + first);
        result.lines.push_back(std::string(variant.secondLabel) + second);
        ++result.failures;
    };
    const std::vector<BatchEntry> entries = entriesOf(batch);
    const std::uint64_t reached = std::min(stop, batch.size());
    EXPECT_LE(finished, reached) << "a stopped batch finished entries that phase one never reached";
    std::vector<bool> moved;
    for (std::uint64_t index = 0; index < reached; ++index) {
        ++result.renames;
        moved.push_back(
            kernelRename(onTwin(entries[index].current), onTwin(entries[index].temporary), fallback));
        if (!moved.back())
            block(phaseOne, entries[index].current, entries[index].temporary);
    }
    const auto giveBack = [&](std::uint64_t from, std::uint64_t end) {
        for (std::uint64_t index = end; index-- > from;) {
            if (!moved[index])
                continue;
            ++result.renames;
            if (!kernelRename(onTwin(entries[index].temporary), onTwin(entries[index].current), fallback))
                block(phaseTwo, entries[index].temporary, entries[index].current);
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
                    && sameFile(onTwin(entries[entry].final), onTwin(entries[other].current));
            }
        }
        if (inTheWay) {
            giveBack(0, kept);
            kept = 0;
        }
        EXPECT_EQ(finished, kept) << "entries a stopped batch finished";
    }
    for (std::uint64_t index = 0; index < kept; ++index) {
        ++result.renames;
        const bool renamed
            = kernelRename(onTwin(entries[index].temporary), onTwin(entries[index].final), fallback);
        result.completed.push_back(renamed);
        if (!renamed)
            block(phaseTwo, entries[index].temporary, entries[index].final);
    }
    kalvisto::LineLog told;
    reasons.writeTo(told);
    result.lines.insert(result.lines.end(), told.lines.begin(), told.lines.end());
    return result;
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

class Case {
public:
    Case(std::uint64_t seed, Counts& counts)
        : rng_(seed)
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
        ++counts_.cases;
        counts_.fallbackCases += fallback_ ? 1 : 0;

        const std::uint64_t steps = 4 + below(rng_, 21);
        for (std::uint64_t step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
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
        cmdRen_ = *check.command;
        defaireEnabled_ = true;
        exeCmdRen("Renommer");
    }

    void defaire()
    {
        if (!defaireEnabled_)
            return;
        kalvisto::invertPatternRenaming(cmdRen_);
        exeCmdRen("Défaire (Renomme)");
    }

    void exeCmdRen(const char* what)
    {
        const kalvisto::PatternBatch batch(cmdRen_);
        ASSERT_LE(batch.size(), 64U) << what << ": a range the fields never asked for";
        const std::uint64_t stop = stopFor(batch.size());
        kalvisto::testing::StopAfter progress(stop, 1);
        kalvisto::LineLog log;
        const kalvisto::BatchRun run = kalvisto::executePatternRenaming(cmdRen_, log, &progress);
        EXPECT_EQ(run.interrupted, stop < batch.size()) << what;
        const Replay expected = replay(batch, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo,
            work_.path(), twin_.path(), fallback_, stop, run.attempted);
        checkAfter(what, run.interrupted, expected, log.lines);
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
        std::vector<std::string> names;
        for (const auto& entry : source_.entries)
            names.push_back(entry.name);
        record_ = *check.record;
        const kalvisto::NumberingBatch batch(record_, names);
        const std::uint64_t stop = stopFor(batch.size());
        kalvisto::testing::StopAfter progress(stop, 1);
        kalvisto::LineLog log;
        regrets_ = kalvisto::executeNumbering(record_, names, log, &progress);
        const bool stopped = stop < batch.size();
        const Replay expected = replay(batch, kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo,
            work_.path(), twin_.path(), fallback_, stop, regrets_.names.size());
        checkAfter("Numéroter la source", stopped, expected, log.lines);
        // The regrets list: the names the numbering finished, from the first, each marked with whether it
        // really took its numbered name.
        ASSERT_LE(regrets_.names.size(), names.size());
        EXPECT_TRUE(std::equal(regrets_.names.begin(), regrets_.names.end(), names.begin()));
        if (!stopped) {
            EXPECT_EQ(regrets_.names, names);
        }
        EXPECT_EQ(regrets_.numbered, expected.completed) << "which names the numbering really numbered";
        source_.empty();
        numeroteDefaireEnabled_ = true;
    }

    // "Défaire" of page "Numérote"; a stopped undo leaves the names it did not reach numbered, for a later
    // undo, and the button enabled.
    void numeroteDefaire()
    {
        if (!numeroteDefaireEnabled_)
            return;
        const kalvisto::NumberingUndoBatch batch(record_, regrets_);
        const std::uint64_t stop = stopFor(batch.size());
        kalvisto::testing::StopAfter progress(stop, 1);
        kalvisto::LineLog log;
        const std::vector<std::string> names = regrets_.names;
        const std::size_t covered
            = kalvisto::executeNumberingUndo(record_, regrets_, source_, log, &progress);
        const bool stopped = stop < batch.size();
        // The entries the undo finished are those whose numbered mark it cleared.
        std::uint64_t finished = 0;
        for (std::uint64_t index = 0; index < batch.size(); ++index) {
            if (!regrets_.numbered[batch.positionAt(index)])
                finished = index + 1;
        }
        const Replay expected = replay(batch, kalvisto::kUndoPhaseOne, kalvisto::kUndoPhaseTwo, work_.path(),
            twin_.path(), fallback_, stop, finished);
        checkAfter("Défaire (Numérote)", stopped, expected, log.lines);
        std::vector<std::string> shown;
        for (const auto& entry : source_.entries)
            shown.push_back(entry.name);
        ASSERT_LE(covered, names.size());
        EXPECT_EQ(shown,
            std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(covered)));
        numeroteDefaireEnabled_ = stopped;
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
        // Every failed rename has its block and no block names a rename that succeeded: the log is the one
        // whose blocks the kernel's own answers on the twin produced.
        EXPECT_EQ(log, expected.lines) << what << ": the log is not the blocks of the renames that failed";
        EXPECT_EQ(after, treeOf(twin_.path()))
            << what << ": the renames are not the ones the batch asked for";
    }

    Rng rng_;
    Counts& counts_;
    bool fallback_;
    TempFolder work_;
    TempFolder twin_;
    std::vector<std::string> contents_;
    std::vector<kalvisto::NamePattern> series_;
    kalvisto::VectorNameList source_;
    kalvisto::TCmdRen cmdRen_;
    bool defaireEnabled_ = false;
    kalvisto::TRegretsNumerote record_;
    kalvisto::Regrets regrets_;
    bool numeroteDefaireEnabled_ = false;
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

        const kalvisto::Regrets regrets = kalvisto::executeNumbering(record, source, log, &progress);

        EXPECT_EQ(regrets.names, std::vector<std::string> { "a" });
        EXPECT_EQ(log.lines, Lines {});
        const Tree after = treeOf(work.path());
        EXPECT_EQ(after, (Tree { { "03x", "f:a" }, { "04x", "f:04x" }, { "b", "f:b" }, { "c", "f:c" } }));
        const Replay expected = replay(batch, kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo,
            work.path(), twin.path(), fallback, 3, regrets.names.size());
        EXPECT_EQ(expected.lines, log.lines);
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
