// Every hot path of the program against the best this machine does for the same work, in the same run, as one
// table: figure, reference, ratio, target, met. Each contender runs in turn with the other, round after
// round, and medians are compared, so that a machine busy with something else slows both alike. It never
// fails on a time; it fails only when the work itself goes wrong (a rename that should succeed, a list that
// is short).
//
//   kalvisto_bench [--quick] [--only
//   batch|journal|flush|exfat|numbering|companions|refresh|log|preview|worst|startup|datesort|apercu]
//   (--quick: smaller folders and fewer rounds, for a look at the table only)
#include "app/desktop_integration.h"
#include "bench/bench_support.h"
#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "engine/batch_journal.h"
#include "engine/batch_rename.h"
#include "engine/command_kinds.h"
#include "engine/names.h"
#include "engine/path_facts.h"
#include "engine/rename_primitive.h"
#include "tests/support/photo_samples.h"
#include "tests/support/temp_folder.h"
#include "ui/apercu.h"
#include "ui/main_window.h"
#include "ui/message_log_view.h"
#include "ui/name_list_box.h"
#include "ui/picture_box.h"
#include "ui/shown_text.h"
#include "ui/working_folder.h"

#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <unistd.h>
#include <unordered_set>

namespace {

using kalvisto::TForm1;
using kalvisto::bench::Clock;
using kalvisto::bench::median;
using kalvisto::bench::millisecondsOf;
using kalvisto::bench::millisecondsSince;
using kalvisto::bench::rawTwoPhase;
using kalvisto::bench::sampleNames;
using kalvisto::testing::TempFolder;

using kalvisto::bench::takeTurns;
using kalvisto::bench::Turns;

struct Row {
    std::string path; // the hot path
    double figure = 0;
    double reference = 0;
    std::string unit;
    std::string referenceText; // what the reference is
    double ratio = 0;
    std::string target;
    bool met = false;
};

// The table of one run, handed to every scenario: its rows, and whether the work itself went wrong.
class Report {
public:
    void fail(const std::string& what)
    {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        failed_ = true;
    }

    // A row whose ratio figure / reference must stay at most limit.
    void addAtMost(std::string path, double figure, double reference, std::string unit,
        std::string referenceText, double limit)
    {
        const double ratio = reference > 0 ? figure / reference : 0;
        char target[32];
        std::snprintf(target, sizeof target, "<= %.2f x", limit);
        add({ std::move(path), figure, reference, std::move(unit), std::move(referenceText), ratio, target,
            reference > 0 && ratio <= limit });
    }

    void add(Row row)
    {
        std::fprintf(stderr, "  %s: %.1f against %.1f, %.2f x\n", row.path.c_str(), row.figure, row.reference,
            row.ratio);
        rows_.push_back(std::move(row));
    }

    void print() const
    {
        std::printf("| Hot path | Figure | Reference | Ratio | Target | Met |\n");
        std::printf("|---|---|---|---|---|---|\n");
        for (const auto& row : rows_) {
            std::printf("| %s | %.1f %s | %.1f %s (%s) | %.2f | %s | %s |\n", row.path.c_str(), row.figure,
                row.unit.c_str(), row.reference, row.unit.c_str(), row.referenceText.c_str(), row.ratio,
                row.target.c_str(), row.met ? "yes" : "**no**");
        }
    }

    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] bool allMet() const
    {
        return std::all_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.met; });
    }

private:
    std::vector<Row> rows_;
    bool failed_ = false;
};

void processEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void writeEmpty(Report& report, const std::string& path)
{
    const int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    if (file < 0) {
        report.fail("cannot create " + path);
        return;
    }
    ::close(file);
}

std::string numberedFile(const char* start, unsigned number, int digits, const char* end)
{
    return kalvisto::numberedName({ start, static_cast<std::uint8_t>(digits), end }, number);
}

// --- The batches of section 1 move count empty files a-000000.jpg ... of one folder to b- and back: turn 0
// of a round from a- to b-, turn 1 back, so that each contender finds the files where the other left them.

constexpr int kShiftDigits = 6;

void writeShiftFiles(Report& report, const std::string& folder, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        writeEmpty(report, folder + "/" + numberedFile("a-", i, kShiftDigits, ".jpg"));
}

const char* shiftFrom(int turn)
{
    return turn == 0 ? "a-" : "b-";
}

const char* shiftTo(int turn)
{
    return turn == 0 ? "b-" : "a-";
}

kalvisto::TCmdRen shiftCommand(const std::string& folder, unsigned count, int turn)
{
    const auto nbChi = static_cast<std::uint8_t>(kShiftDigits);
    return { folder, { shiftFrom(turn), 0, count - 1, nbChi, ".jpg" }, { shiftTo(turn), 0, nbChi, ".jpg" } };
}

// The turn's shift through the program's pattern renaming, timed; what went wrong is reported as failure.
double timedShift(
    Report& report, const std::string& folder, unsigned count, int turn, const std::string& failure)
{
    const kalvisto::TCmdRen command = shiftCommand(folder, count, turn);
    kalvisto::LineLog log;
    kalvisto::BatchRun run;
    const double time = millisecondsOf([&] { run = kalvisto::executePatternRenaming(command, log); });
    if (!log.lines.empty() || run.kept != count)
        report.fail(failure);
    return time;
}

// A bare loop of the renames of a shift: from, to, count, digits; returns how many renames failed.
using BareShift = std::uint64_t (*)(const std::string&, const char*, const char*, unsigned, int);

// The engine's shift of the files of folder against a bare loop of the renames it stands for, round after
// round; onWhat ends the failure texts.
Turns engineAgainstBareLoop(Report& report, const std::string& folder, unsigned count, int rounds,
    BareShift bareLoop, const std::string& onWhat)
{
    const std::string engineFailed = "an engine rename failed" + onWhat;
    const std::string bareFailed = "a bare rename failed" + onWhat;
    return takeTurns(
        rounds, [&](int turn) { return timedShift(report, folder, count, turn, engineFailed); },
        [&](int turn) {
            return millisecondsOf([&] {
                if (bareLoop(folder, shiftFrom(turn), shiftTo(turn), count, kShiftDigits) != 0)
                    report.fail(bareFailed);
            });
        });
}

// --- 1. The two-phase batch through the engine against a bare loop of 2N renameat2 calls.

void benchEngineBatch(Report& report, unsigned count, int rounds)
{
    std::fprintf(stderr, "two-phase batch of %u files...\n", count);
    const TempFolder folder;
    writeShiftFiles(report, folder.path(), count);
    const Turns turns = engineAgainstBareLoop(report, folder.path(), count, rounds, rawTwoPhase, "");
    report.addAtMost("two-phase batch of " + std::to_string(count) + " files, engine",
        median(turns.contender), median(turns.reference), "ms", "2N renameat2(RENAME_NOREPLACE), bare loop",
        1.10);
}

// --- 1a. The journal of a batch (written and flushed before the first rename, told when phase one is over,
// removed at the end) against the same engine batch without it.

void benchJournal(Report& report, unsigned count, int rounds)
{
    std::fprintf(stderr, "journal of a batch of %u files...\n", count);
    const TempFolder folder;
    writeShiftFiles(report, folder.path(), count);
    const Turns turns = takeTurns(
        rounds,
        [&](int turn) {
            // The journal's flush would otherwise commit the renames of the turn before, not its own bytes.
            ::sync();
            return timedShift(report, folder.path(), count, turn, "a journalled rename failed");
        },
        [&](int turn) {
            const kalvisto::TCmdRen shift = shiftCommand(folder.path(), count, turn);
            const kalvisto::PatternBatch batch(shift);
            kalvisto::LineLog log;
            kalvisto::BatchRun run;
            ::sync();
            const double time = millisecondsOf([&] {
                run = kalvisto::runBatch(batch, log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);
            });
            if (!log.lines.empty() || run.kept != count)
                report.fail("an engine rename failed");
            return time;
        });
    report.addAtMost("two-phase batch of " + std::to_string(count) + " files, with its journal",
        median(turns.contender), median(turns.reference), "ms",
        "the same engine batch without a journal, in the journal folder " + kalvisto::journalFolder(), 1.05);
}

// --- 1b. The flush of the changed folder at the end of a batch, against the same batch without it.

void benchFlush(Report& report, unsigned count, int rounds)
{
    std::fprintf(stderr, "flush after a batch of %u files...\n", count);
    const TempFolder folder;
    writeShiftFiles(report, folder.path(), count);
    // The batch is the bare loop, timed, and then the engine's own flush of the folder, timed on its own: the
    // batch without the flush is the same batch of the same round, so that the noise of a loaded machine
    // between two batches of seconds does not drown the milliseconds of the flush.
    std::vector<double> withFlush;
    std::vector<double> without;
    for (int round = 0; round < rounds; ++round) {
        const double batch = millisecondsOf([&] {
            if (rawTwoPhase(folder.path(), shiftFrom(round % 2), shiftTo(round % 2), count, kShiftDigits)
                != 0)
                report.fail("a raw rename failed");
        });
        const double flush = millisecondsOf([&] {
            kalvisto::ChangedFolders changed;
            changed.add(folder.at("a"), folder.at("b"));
            changed.flush();
        });
        without.push_back(batch);
        withFlush.push_back(batch + flush);
    }
    const Turns turns { withFlush, without };
    report.addAtMost(
        "two-phase batch of " + std::to_string(count) + " files, with the folder flushed at its end",
        median(turns.contender), median(turns.reference), "ms",
        "the same 2N renameat2 of the round, without the flush", 1.05);
}

// --- 1c. On an exFAT card through FUSE, which has neither the no-replace flag nor hard links: the engine's
// batch through its claims against a bare loop of the very calls a claim makes (open, close, rename).

// An exFAT image mounted through exfat-fuse for as long as it lives; mounted() is false, with the reason
// printed, where this machine cannot (no root, no FUSE, no tools).
class ExfatMount {
public:
    explicit ExfatMount(std::size_t megabytes)
    {
        if (::geteuid() != 0) {
            std::fprintf(stderr, "  skipped: mounting an exFAT image needs root\n");
            return;
        }
        char work[] = "/tmp/kalvisto-bench-exfat-XXXXXX";
        if (::mkdtemp(work) == nullptr)
            return;
        work_ = work;
        image_ = work_ + "/card.img";
        folder_ = work_ + "/card";
        std::filesystem::create_directory(folder_);
        {
            std::ofstream out(image_, std::ios::binary);
        }
        std::filesystem::resize_file(image_, megabytes * 1024 * 1024);
        if (!shell("mkfs.exfat '" + image_ + "' >/dev/null 2>&1")) {
            std::fprintf(stderr, "  skipped: mkfs.exfat failed (exfatprogs)\n");
            return;
        }
        loop_ = output("losetup -f --show '" + image_ + "' 2>/dev/null");
        if (loop_.empty()) {
            std::fprintf(stderr, "  skipped: no loop device\n");
            return;
        }
        if (!shell("mount.exfat-fuse '" + loop_ + "' '" + folder_ + "' >/dev/null 2>&1")) {
            std::fprintf(stderr, "  skipped: mount.exfat-fuse failed (exfat-fuse, /dev/fuse)\n");
            return;
        }
        mounted_ = true;
    }
    ~ExfatMount()
    {
        if (mounted_)
            (void)shell("umount '" + folder_ + "' || umount -l '" + folder_ + "'");
        if (!loop_.empty())
            (void)shell("losetup -d '" + loop_ + "'");
        if (!work_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(work_, ignored);
        }
    }
    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] const std::string& folder() const { return folder_; }

private:
    static bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }
    static std::string output(const std::string& command)
    {
        std::string text;
        if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
                text += buffer;
            ::pclose(pipe);
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    std::string work_;
    std::string image_;
    std::string folder_;
    std::string loop_;
    bool mounted_ = false;
};

// 2N renames as a claim makes them: open(O_CREAT | O_EXCL) and close of the new name, then rename over it.
std::uint64_t rawClaimedTwoPhase(
    const std::string& folder, const char* from, const char* to, unsigned count, int digits)
{
    std::uint64_t failures = 0;
    char source[4096];
    char target[4096];
    const auto claimed = [&] {
        const int claim = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (claim < 0)
            return false;
        ::close(claim);
        return ::rename(source, target) == 0;
    };
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(source, sizeof source, "%s/%s%0*u.jpg", folder.c_str(), from, digits, i);
        std::snprintf(target, sizeof target, "%s/%s%0*u.jpg.temp", folder.c_str(), to, digits, i);
        failures += !claimed();
    }
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(source, sizeof source, "%s/%s%0*u.jpg.temp", folder.c_str(), to, digits, i);
        std::snprintf(target, sizeof target, "%s/%s%0*u.jpg", folder.c_str(), to, digits, i);
        failures += !claimed();
    }
    return failures;
}

void benchExfatBatch(Report& report, unsigned count, int rounds)
{
    std::fprintf(stderr, "two-phase batch of %u files on exFAT through FUSE...\n", count);
    const ExfatMount card(64);
    if (!card.mounted())
        return;
    writeShiftFiles(report, card.folder(), count);
    const Turns turns
        = engineAgainstBareLoop(report, card.folder(), count, rounds, rawClaimedTwoPhase, " on exFAT");
    report.addAtMost("two-phase batch of " + std::to_string(count) + " files on exFAT through FUSE, engine",
        median(turns.contender), median(turns.reference), "ms",
        "2N open(O_EXCL), close, rename on the same mount, bare loop", 1.2);
}

// --- 2. "Numéroter la source" through the window against the engine batch of the same files.

void benchNumbering(Report& report, unsigned count, int rounds)
{
    std::fprintf(stderr, "numbering %u files through the window...\n", count);
    const TempFolder folder;
    std::vector<std::string> source;
    for (unsigned i = 1; i <= count; ++i) {
        source.push_back(numberedFile("f-", i, 5, ".x"));
        writeEmpty(report, folder.at(source.back()));
    }
    TForm1 window;
    window.show();
    processEvents();
    QString chosen = QString::fromStdString(folder.path());
    window.DirectoryEdit1AcceptDirectory(nullptr, chosen);
    window.LENRDebutNom->setText(QStringLiteral("g-"));
    window.LENRValIni->setText(QStringLiteral("1"));
    window.ComboNRNbChifr->setCurrentIndex(4);
    window.LENRFinNom->setText(QStringLiteral(".x"));
    // The same texts as the window's fields hold, for the command the window's click runs.
    const kalvisto::NumeroteFields fields { .dossier = folder.path(),
        .sourceCount = source.size(),
        .debut = "g-",
        .valIni = "1",
        .nbChi = 5,
        .fin = ".x" };

    const Turns turns = takeTurns(
        rounds,
        [&](int) {
            window.FileListBoxSelection->setNames(source);
            processEvents();
            const double time = millisecondsOf([&] { window.ButtonNumerote->click(); });
            if (window.FileListBox1->count() != count || window.FileListBox1->nameAt(0) != "g-00001.x")
                report.fail("the window did not number the source");
            window.ButtonNumeroteDefaire->click();
            if (window.FileListBoxSelection->names() != source)
                report.fail("the window did not undo the numbering");
            processEvents();
            return time;
        },
        // What the click and "Défaire" run below the window: the check of the fields, the numbering and its
        // undo, into the engine's own log.
        [&](int) {
            kalvisto::LineLog log;
            kalvisto::NumeroteCheck check;
            kalvisto::NumeroteStep step;
            const double time = millisecondsOf([&] {
                check = kalvisto::checkNumerote(fields);
                if (check.record)
                    step = kalvisto::numeroter(*check.record, source, log);
            });
            if (!check.record || !step.regrets || step.run.renamed != count || !log.lines.empty()) {
                report.fail("a numbering rename failed");
                return time;
            }
            const kalvisto::NumeroteDefaireStep undone
                = kalvisto::numeroteDefaire(*check.record, *step.regrets, step.source, log);
            if (undone.undoLeft || undone.source != source || !log.lines.empty())
                report.fail("a numbering undo failed");
            processEvents();
            return time;
        });
    report.addAtMost(
        "\"Numéroter la source\" of " + std::to_string(count) + " files, click to refreshed list",
        median(turns.contender), median(turns.reference), "ms",
        "the same command without the window: its check and engine batch", 1.5);
}

// --- 2a. A numbering whose entries bring their companions (a raw for each JPEG, a sidecar for every other
// one) against the engine's batch of the same renames, listed by hand.

void benchCompanions(Report& report, unsigned count, int rounds)
{
    std::fprintf(stderr, "numbering %u photos with their companions...\n", count);
    const TempFolder folder;
    std::vector<std::string> source;
    for (unsigned i = 1; i <= count; ++i) {
        source.push_back(numberedFile("IMG_", i, 5, ".JPG"));
        writeEmpty(report, folder.at(source.back()));
        writeEmpty(report, folder.at(numberedFile("IMG_", i, 5, ".CR2")));
        if (i % 2 == 0)
            writeEmpty(report, folder.at(numberedFile("IMG_", i, 5, ".CR2.xmp")));
    }
    const kalvisto::TRegretsNumerote record { folder.path(), { "Vacances-", 1, 5, ".jpg" } };

    // The same renames as one list, made before the clock starts: each file to its numbered name, and back.
    std::vector<kalvisto::BatchEntry> forth;
    std::vector<kalvisto::BatchEntry> back;
    const auto add = [&](const std::string& from, const std::string& to) {
        const std::string current = folder.at(from);
        const std::string final = folder.at(to);
        forth.push_back({ current, current + ".temp", final });
        back.push_back({ final, final + ".temp", current });
    };
    for (unsigned i = 1; i <= count; ++i) {
        add(numberedFile("IMG_", i, 5, ".JPG"), numberedFile("Vacances-", i, 5, ".jpg"));
        add(numberedFile("IMG_", i, 5, ".CR2"), numberedFile("Vacances-", i, 5, ".CR2"));
        if (i % 2 == 0)
            add(numberedFile("IMG_", i, 5, ".CR2.xmp"), numberedFile("Vacances-", i, 5, ".CR2.xmp"));
    }
    const kalvisto::EntryListBatch forthBatch(std::move(forth));
    const kalvisto::EntryListBatch backBatch(std::move(back));
    const std::uint64_t files = forthBatch.size();

    const Turns turns = takeTurns(
        rounds,
        [&](int) {
            kalvisto::LineLog log;
            kalvisto::NumeroteStep step;
            // The command as the click runs it: one listing of the folder, the plan, the journalled batch.
            const double time = millisecondsOf([&] {
                const std::vector<std::string> names = kalvisto::readFolderFiles(folder.path());
                step = kalvisto::numeroter(record, source, log, kalvisto::noProgress(), &names);
            });
            if (!step.regrets || step.run.renamed != files || !log.lines.empty())
                report.fail("a numbering with companions failed");
            else if (const auto undone = kalvisto::numeroteDefaire(record, *step.regrets, {}, log);
                     undone.undoLeft || !log.lines.empty())
                report.fail("the undo of a numbering with companions failed");
            return time;
        },
        [&](int) {
            kalvisto::LineLog log;
            const double time = millisecondsOf([&] {
                if (kalvisto::runBatch(
                        forthBatch, log, kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo)
                        .renamed
                    != files)
                    report.fail("an engine rename failed");
            });
            if (kalvisto::runBatch(backBatch, log, kalvisto::kUndoPhaseOne, kalvisto::kUndoPhaseTwo).renamed
                != files)
                report.fail("an engine rename back failed");
            return time;
        });
    report.addAtMost("\"Numéroter la source\" of " + std::to_string(count) + " photos with their companions ("
            + std::to_string(files) + " files), listing to renamed",
        median(turns.contender), median(turns.reference), "ms",
        "the engine's batch of the same renames, listed by hand", 1.15);
}

// --- 3. A refresh of a large folder against readdir and one collator sort.

std::size_t readAndCollate(const std::string& folder)
{
    std::vector<QString> names;
    DIR* const stream = ::opendir(folder.c_str());
    if (stream == nullptr)
        return 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(QString::fromUtf8(entry->d_name));
    }
    ::closedir(stream);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(),
        [&collator](const QString& left, const QString& right) { return collator.compare(left, right) < 0; });
    return names.size();
}

void benchRefresh(Report& report, unsigned count, int rounds)
{
    std::fprintf(stderr, "refresh of a folder of %u files...\n", count);
    const TempFolder folder;
    for (const auto& name : sampleNames(count))
        writeEmpty(report, folder.at(name));
    for (unsigned i = 0; i < count / 100; ++i) {
        std::filesystem::create_directory(folder.at("dossier " + std::to_string(i)));
        writeEmpty(report, folder.at(".cache-" + std::to_string(i)));
    }
    kalvisto::FolderListBox box;
    box.resize(136, 468);
    box.show();
    box.setListedFolder(folder.path());
    processEvents();
    const Turns turns = takeTurns(
        rounds,
        [&](int) {
            const double time = millisecondsOf([&] { box.refresh(); });
            if (box.count() != count)
                report.fail("the folder list holds " + std::to_string(box.count()) + " names");
            processEvents();
            return time;
        },
        [&](int) {
            std::size_t seen = 0;
            const double time = millisecondsOf([&] { seen = readAndCollate(folder.path()); });
            if (seen < count)
                report.fail("readdir saw too few names");
            processEvents();
            return time;
        });
    report.addAtMost("refresh of " + std::to_string(count) + " files, " + std::to_string(count / 100)
            + " folders and as many dot-files, to the filled list",
        median(turns.contender), median(turns.reference), "ms",
        "readdir + one QCollator sort (case-insensitive)", 1.3);

    // What comes after the refresh: the list drawn, and, with every other row selected as a user's clicks
    // leave it, the pass over the rows that "Ajouter la sélection" makes. Against a bare list view holding
    // the same shown names, and a walk over the ranges of its selection.
    QStringList shown;
    for (const auto& name : box.names())
        shown.append(kalvisto::shownText(name));
    QListView bare;
    QStringListModel bareNames;
    bare.setUniformItemSizes(true);
    bare.setSelectionMode(QAbstractItemView::ExtendedSelection);
    bare.setModel(&bareNames);
    bare.resize(box.size());
    bare.show();
    processEvents();
    const auto everyOther = [](const QAbstractItemModel& model) {
        QItemSelection rows;
        for (int row = 0; row < model.rowCount(); row += 2)
            rows.select(model.index(row, 0), model.index(row, 0));
        return rows;
    };
    std::vector<double> paints;
    std::vector<double> barePaints;
    std::vector<double> scans;
    std::vector<double> bareScans;
    for (int round = 0; round < rounds; ++round) {
        box.refresh();
        paints.push_back(millisecondsOf([&] { (void)box.grab(); }));
        box.selectionModel()->select(everyOther(*box.model()), QItemSelectionModel::Select);
        std::size_t selected = 0;
        scans.push_back(millisecondsOf([&] {
            for (std::size_t position = 0; position < box.count(); ++position)
                selected += box.selectedAt(position) ? 1 : 0;
        }));
        if (selected != (box.count() + 1) / 2)
            report.fail("the folder list reads " + std::to_string(selected) + " selected rows");
        processEvents();

        bareNames.setStringList(shown);
        barePaints.push_back(millisecondsOf([&] { (void)bare.grab(); }));
        bare.selectionModel()->select(everyOther(bareNames), QItemSelectionModel::Select);
        std::vector<bool> flags;
        bareScans.push_back(millisecondsOf([&] {
            flags.assign(static_cast<std::size_t>(bareNames.rowCount()), false);
            for (const QItemSelectionRange& range : bare.selectionModel()->selection()) {
                for (int row = range.top(); row <= range.bottom(); ++row)
                    flags[static_cast<std::size_t>(row)] = true;
            }
        }));
        processEvents();
    }
    report.addAtMost("first paint of the folder list holding " + std::to_string(count) + " names",
        median(paints), median(barePaints), "ms", "a bare QListView of the same names, uniform sizes", 1.3);
    report.addAtMost("every other of " + std::to_string(count) + " rows selected, each row's selection read",
        median(scans), median(bareScans), "ms", "the bare list's selection ranges walked into flags", 1.3);
}

// --- 3a. A long failed batch's lines added to a page's log that already holds as many, as the page
// "Numérote" adds each press's lines to those of the presses before: the path of the log that does not start
// afresh.

// The three lines of the failure block number of a numbering, in a folder of a user's photos.
void failureBlock(unsigned number, kalvisto::MessageLogView& log)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06u", number);
    const std::string name = std::string("/home/orlem/Images/vacances/IMG_") + digits;
    log.appendLine("*** Erreur: le fichier n'a pas pu être renommé. ");
    log.appendLine("    Nom temporaire= " + name + ".jpg.temp");
    log.appendLine("    Nouveau nom   = " + name + "_tn.jpg");
}

void benchLog(Report& report, unsigned lines, int rounds)
{
    std::fprintf(stderr, "%u log lines after as many...\n", lines);
    TForm1 window;
    window.show();
    processEvents();
    QPlainTextEdit* const memo = window.MemoNumeroteMessages;
    kalvisto::MessageLogView log(*memo);
    QPlainTextEdit bare;
    bare.setReadOnly(true);
    bare.resize(memo->size());
    bare.show();
    processEvents();
    QString text;
    const Turns turns = takeTurns(
        rounds,
        [&](int) {
            log.empty();
            for (unsigned block = 0; block < lines / 3; ++block)
                failureBlock(block, log);
            log.flush();
            processEvents();
            const double time = millisecondsOf([&] {
                for (unsigned block = 0; block < lines / 3; ++block)
                    failureBlock(block, log);
                log.flush();
                (void)memo->grab();
            });
            if (memo->document()->blockCount() < static_cast<int>(2 * (lines / 3) * 3))
                report.fail("the log holds too few lines");
            if (text.isEmpty()) {
                const QString all = memo->toPlainText();
                text = all.left(all.size() / 2);
            }
            processEvents();
            return time;
        },
        // The page went first in the first round, so the lines it wrote are there to be set.
        [&](int) {
            bare.clear();
            processEvents();
            const double time = millisecondsOf([&] {
                bare.setPlainText(text);
                (void)bare.grab();
            });
            processEvents();
            return time;
        });
    report.addAtMost(std::to_string(lines)
            + " failure lines added to page Numérote's log holding as many, to the "
              "log shown",
        median(turns.contender), median(turns.reference), "ms",
        "the same lines set into a bare QPlainTextEdit", 1.3);
}

// --- 4. The preview: selection change to picture held, against libjpeg at 1/8 and QImageReader.

// A click on the row of name in the folder list, as the user makes it: the preview follows the user's
// gestures only.
void clickRow(Report& report, TForm1& window, const std::string& name)
{
    for (std::size_t row = 0; row < window.FileListBox1->count(); ++row) {
        if (window.FileListBox1->nameAt(row) == name) {
            const QModelIndex index = window.FileListBox1->model()->index(static_cast<int>(row), 0);
            window.FileListBox1->scrollTo(index);
            const QPoint centre = window.FileListBox1->visualRect(index).center();
            QTest::mouseClick(window.FileListBox1->viewport(), Qt::LeftButton, {}, centre);
            return;
        }
    }
    report.fail("no row named " + name);
}

struct PreviewFixture {
    PreviewFixture(Report& into, const TempFolder& folder)
        : report(into)
    {
        window.show();
        processEvents();
        QString chosen = QString::fromStdString(folder.path());
        window.DirectoryEdit1AcceptDirectory(nullptr, chosen);
        processEvents();
    }

    // Clicks the row of name in the folder list and returns when the window has handled the click.
    void select(const std::string& name) { clickRow(report, window, name); }

    Report& report;
    TForm1 window;
};

// In a child process: how much the peak resident memory of a window at rest grows over one preview, in KiB.
int previewMemoryChild(const std::string& folderPath, const std::string& name)
{
    TForm1 window;
    window.show();
    processEvents();
    QString chosen = QString::fromStdString(folderPath);
    window.DirectoryEdit1AcceptDirectory(nullptr, chosen);
    processEvents();
    (void)window.grab();
    const long atRest = kalvisto::bench::residentKiB();
    if (!kalvisto::bench::resetPeakResident())
        return 1;
    Report report;
    clickRow(report, window, name);
    (void)window.grab();
    std::printf("%ld\n", kalvisto::bench::peakResidentKiB() - atRest);
    std::fflush(stdout);
    std::_Exit(window.Image1->hasPicture() && !report.failed() ? 0 : 1);
}

// The same picture with an EXIF orientation that turns it a quarter, against the picture without the tag.
void benchOrientedPreview(
    Report& report, PreviewFixture& fixture, const TempFolder& folder, const std::string& plain, int rounds)
{
    std::fprintf(stderr, "preview of %s turned by its EXIF orientation...\n", plain.c_str());
    kalvisto::testing::ExifTexts texts;
    texts.orientation = 6;
    std::ifstream in(folder.at(plain), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string turned = "turned-" + plain;
    folder.write(turned, kalvisto::testing::withExif(bytes, kalvisto::testing::exifBlock(texts)));
    fixture.window.FileListBox1->refresh();
    const auto shown = [&](const std::string& name) {
        fixture.select("other.txt");
        processEvents();
        const double time = millisecondsOf([&] { fixture.select(name); });
        if (!fixture.window.Image1->hasPicture())
            report.fail("the preview holds no picture");
        processEvents();
        return time;
    };
    const Turns turns = takeTurns(
        rounds,
        [&](int) {
            const double time = shown(turned);
            if (fixture.window.Image1->pictureSize().height() <= fixture.window.Image1->pictureSize().width())
                report.fail("the turned picture is not upright");
            return time;
        },
        [&](int) { return shown(plain); });
    report.addAtMost(
        "preview of a 6000 x 4000 JPEG with EXIF orientation 6, selection change to picture held",
        median(turns.contender), median(turns.reference), "ms", "the same picture without the tag", 1.2);
    std::filesystem::remove(folder.at(turned));
}

void benchPreview(Report& report, int rounds)
{
    const TempFolder folder;
    for (const auto& [width, height] : { std::pair { 4000, 3000 }, std::pair { 6000, 4000 } }) {
        const std::string name = "photo-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
        std::fprintf(stderr, "preview of %s...\n", name.c_str());
        kalvisto::bench::writePhoto(folder.at(name), width, height);
        folder.write("other.txt");
        PreviewFixture fixture(report, folder);
        std::vector<double> ours;
        std::vector<double> libjpeg;
        std::vector<double> reader;
        for (int round = 0; round < rounds; ++round) {
            fixture.select("other.txt");
            processEvents();
            const double preview = millisecondsOf([&] { fixture.select(name); });
            if (!fixture.window.Image1->hasPicture())
                report.fail("the preview holds no picture");
            processEvents();
            const double eighth
                = millisecondsOf([&] { (void)kalvisto::bench::decodeWithLibjpeg(folder.at(name), 8); });
            const double full = millisecondsOf([&] {
                QImageReader read(QString::fromStdString(folder.at(name)));
                if (read.read().isNull())
                    report.fail("QImageReader read nothing");
            });
            ours.push_back(preview);
            libjpeg.push_back(eighth);
            reader.push_back(full);
        }
        const std::string size = std::to_string(width) + " x " + std::to_string(height);
        report.addAtMost("preview of a " + size + " JPEG, selection change to picture held", median(ours),
            median(libjpeg), "ms", "libjpeg's own decode at scale 1/8", 1.2);
        const double speedUp = median(reader) / median(ours);
        report.add({ "preview of a " + size + " JPEG, against a full-size read", median(ours), median(reader),
            "ms", "QImageReader full-size read", median(ours) / median(reader), ">= 2 x faster (<= 0.50 x)",
            speedUp >= 2 });
        long grown = -1;
        if (const auto child = kalvisto::bench::runSelf({ "--preview-memory", folder.path(), name }))
            grown = std::strtol(child->first.c_str(), nullptr, 10);
        else
            report.fail("the preview memory child failed");
        const double megabytes = static_cast<double>(grown) / 1024.0;
        report.add({ "preview of a " + size + " JPEG, memory above the window at rest", megabytes, 25, "MB",
            "limit", megabytes / 25, "< 25 MB", grown >= 0 && megabytes < 25 });
        if (width == 6000)
            benchOrientedPreview(report, fixture, folder, name, rounds);
        std::filesystem::remove(folder.at(name));
        std::filesystem::remove(folder.at("other.txt"));
    }
}

// --- 5. The worst case of the bound: the longest range with no file, against the same lines in a bare box.

void benchWorstRange(Report& report, std::uint32_t numbers, int rounds)
{
    std::fprintf(stderr, "range of %u numbers with no file...\n", numbers);
    const TempFolder folder;
    std::vector<double> answers;
    std::vector<double> answersAtRest;
    QString lines;
    const Turns turns = takeTurns(
        rounds,
        [&](int) {
            auto window = std::make_unique<TForm1>();
            window->show();
            QString chosen = QString::fromStdString(folder.path());
            window->DirectoryEdit1AcceptDirectory(nullptr, chosen);
            window->EditDebut1->setText(QStringLiteral("absent-"));
            window->EditValIni1->setText(QStringLiteral("1"));
            window->EditValFin1->setText(QString::number(numbers));
            window->EditFin1->setText(QStringLiteral(".jpg"));
            window->EditDebut2->setText(QStringLiteral("nouveau-"));
            window->EditValIni2->setText(QStringLiteral("1"));
            processEvents();
            // What a user does next: another page of the inner container and back, each shown.
            const auto answer = [&window] {
                return millisecondsOf([&window] {
                    const int shown = window->NotebookRenommeAide->currentIndex();
                    window->NotebookRenommeAide->setCurrentIndex(shown == 0 ? 1 : 0);
                    (void)window->grab();
                    window->NotebookRenommeAide->setCurrentIndex(shown);
                    (void)window->grab();
                });
            };
            answersAtRest.push_back(answer());
            const double time = millisecondsOf([&] {
                window->ButtonRenommer->click();
                (void)window->MemoRenommeMessages->grab();
            });
            if (window->MemoRenommeMessages->document()->blockCount() < static_cast<int>(6 * numbers))
                report.fail("the log holds too few lines");
            if (lines.isEmpty())
                lines = window->MemoRenommeMessages->toPlainText();
            processEvents();
            answers.push_back(answer());
            processEvents();
            return time;
        },
        // The window went first in the first round, so the lines it wrote are there to be set.
        [&](int) {
            auto box = std::make_unique<QPlainTextEdit>();
            box->setReadOnly(true);
            box->resize(752, 324);
            box->show();
            processEvents();
            const double time = millisecondsOf([&] {
                box->setPlainText(lines);
                (void)box->grab();
            });
            processEvents();
            return time;
        });
    report.addAtMost(
        "worst case of the bound: " + std::to_string(numbers) + " numbers, no file, click to log shown",
        median(turns.contender), median(turns.reference), "ms",
        "the same lines set into a bare QPlainTextEdit", 1.3);
    const double answer = median(answers);
    report.add({ "the window answers afterwards: a page shown and back", answer, median(answersAtRest), "ms",
        "the same on the window at rest", median(answersAtRest) > 0 ? answer / median(answersAtRest) : 0,
        "< 100 ms", answer < 100 });
}

// --- 6. Start-up to the first painted window, against a bare main window of 40 widgets.

// Reports once the window's first complete paint is done: the paint events of a window and its children
// are handled in one go, so the turn of the event loop after the window's own is after all of them.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget* window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                std::printf("%ld\n", kalvisto::bench::peakResidentKiB());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

std::unique_ptr<QMainWindow> bareWindow()
{
    auto window = std::make_unique<QMainWindow>();
    window->resize(825, 990);
    window->menuBar()->addMenu(QStringLiteral("Fichier"))->addAction(QStringLiteral("Quitter"));
    auto* central = new QWidget;
    window->setCentralWidget(central);
    auto* tabs = new QTabWidget(central);
    tabs->setGeometry(4, 84, 817, 880);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("Page"));
    // 40 widgets in all: the central widget, the tabs, the page and 37 controls of the kinds a form holds.
    for (int i = 0; i < 37; ++i) {
        QWidget* control = nullptr;
        switch (i % 6) {
        case 0:
            control = new QLabel(QStringLiteral("Étiquette %1").arg(i), page);
            break;
        case 1:
            control = new QLineEdit(QStringLiteral("texte"), page);
            break;
        case 2:
            control = new QPushButton(QStringLiteral("Bouton %1").arg(i), page);
            break;
        case 3: {
            auto* combo = new QComboBox(page);
            combo->addItems({ "1", "2", "3" });
            control = combo;
            break;
        }
        case 4:
            control = new QListView(page);
            break;
        default:
            control = new QPlainTextEdit(page);
            break;
        }
        control->setGeometry(8 + (i % 4) * 200, 8 + (i / 4) * 90, 190, 80);
    }
    return window;
}

int startupChild(const std::string& which)
{
    int argc = 1;
    char name[] = "kalvisto";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    std::unique_ptr<QWidget> window;
    std::optional<kalvisto::PlatformTranslation> platformTexts;
    if (which == "window") {
        // As the program starts: its icon and the platform's translations, then the window.
        QGuiApplication::setDesktopFileName(QStringLiteral("kalvisto"));
        QApplication::setWindowIcon(kalvisto::programIcon());
        platformTexts.emplace(QLocale::system());
        window = std::make_unique<TForm1>();
    } else {
        window = bareWindow();
    }
    const FirstPaint report(window.get());
    window->show();
    return QApplication::exec();
}

void benchStartup(Report& report, int rounds)
{
    std::fprintf(stderr, "start-up...\n");
    std::vector<double> oursPeak;
    std::vector<double> barePeak;
    // One start of the program in a child process: the time to its first painted window, and its peak
    // memory into peaks.
    const auto start = [&report](const char* which, std::vector<double>& peaks) {
        const auto child = kalvisto::bench::runSelf({ "--startup", which });
        if (!child) {
            report.fail("a start-up child failed");
            return 0.0;
        }
        peaks.push_back(std::strtod(child->first.c_str(), nullptr) / 1024.0);
        return child->second;
    };
    const Turns turns = takeTurns(
        rounds, [&](int) { return start("window", oursPeak); }, [&](int) { return start("bare", barePeak); });
    report.addAtMost("start-up to the first painted window", median(turns.contender), median(turns.reference),
        "ms", "a bare QMainWindow with 40 child widgets", 1.3);
    report.addAtMost(
        "start-up, peak memory", median(oursPeak), median(barePeak), "MB", "the same bare window", 1.3);
}

// --- "Trier par date de prise de vue" of a source of JPEG files, through the window, against a bare loop
// that reads the first 64 KiB of each file (the I/O the metadata needs), the files in the page cache.

void benchSortByDate(Report& report, unsigned count, int rounds)
{
    std::fprintf(stderr, "sorting %u JPEG files by date taken...\n", count);
    const TempFolder folder;
    // Each file as a camera writes one: its EXIF block first, a 16 KiB segment after it (where a camera puts
    // its thumbnail and colour profile), then the picture, 3 MB in all. The picture's bytes are a hole in
    // the file, which the page cache serves like any other page without using the disk.
    const std::string filler = std::string("\xFF\xE2\x40\x00", 4) + std::string(0x4000 - 2, 'p');
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i) {
        char date[32];
        std::snprintf(
            date, sizeof date, "2024:07:%02u %02u:%02u:%02u", 1 + i % 28, i / 3600 % 24, i / 60 % 60, i % 60);
        std::string bytes = kalvisto::testing::jpegFile(
            kalvisto::testing::exifBlock({ date, std::to_string(i % 100), "+02:00" }));
        const std::size_t afterExif
            = 4 + ((static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]));
        bytes.insert(afterExif, filler);
        names.push_back(numberedFile("IMG_", i, 5, ".jpg"));
        const std::string path = folder.at(names.back());
        const int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())
            || ::ftruncate(file, 3 * 1024 * 1024) != 0) {
            report.fail("cannot write " + path);
            return;
        }
        ::close(file);
    }
    TForm1 window;
    window.show();
    processEvents();
    QString chosen = QString::fromStdString(folder.path());
    window.DirectoryEdit1AcceptDirectory(nullptr, chosen);

    std::vector<char> buffer(64 * 1024);
    const auto bareRead = [&] {
        for (const auto& name : names) {
            const int file = ::open(folder.at(name).c_str(), O_RDONLY);
            if (file < 0 || ::read(file, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size()))
                report.fail("cannot read " + name);
            ::close(file);
        }
    };
    // Once each before timing, so that every page either reads is in the cache.
    bareRead();
    window.FileListBoxSelection->setNames(names);
    window.MenuItemTrierParDateClick();

    // The dates run backwards through the hours of each day, so every sort moves entries; the source is put
    // back in name order before each round.
    const Turns turns = takeTurns(
        rounds,
        [&](int) {
            window.FileListBoxSelection->setNames(names);
            const double time = millisecondsOf([&] {
                window.MenuItemTrierParDate->trigger();
                processEvents();
            });
            if (window.FileListBoxSelection->count() != count
                || window.FileListBoxSelection->names() == names)
                report.fail("the sort by date taken did not reorder the source");
            return time;
        },
        [&](int) { return millisecondsOf(bareRead); });
    report.addAtMost("\"Trier par date de prise de vue\" of " + std::to_string(count)
            + " JPEG files, to the refilled list",
        median(turns.contender), median(turns.reference), "ms", "open, read 64 KiB, close, bare loop", 1.5);
}

} // namespace

// --- The pages "Aperçu": a keystroke to the summary and the drawn rows up to date, against a bare loop that
// builds the new names and looks each one up in a hash set of the folder's names; the longest stall of the
// event loop while a user types; and the first paint of 100,000 rows, against a bare list view.

// Waits until the window's previews show what its fields hold, then draws the page's rows.
double untilTheApercuIsShown(TForm1& window, kalvisto::ApercuPage& page, const std::function<void()>& edit)
{
    const auto start = Clock::now();
    edit();
    while (!window.apercuFeed->upToDate())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    page.rows->viewport()->repaint();
    page.summary->repaint();
    return millisecondsSince(start);
}

std::size_t bareNewNames(const std::unordered_set<std::string>& folder, const char* start, unsigned count)
{
    std::size_t held = 0;
    std::string name;
    for (unsigned number = 1; number <= count; ++number) {
        name = numberedFile(start, number, 6, ".jpg");
        held += folder.contains(name) ? 1 : 0;
    }
    return held;
}

// The GUI thread's own processor time between two turns of the event loop, at most, while twenty keys are
// typed 50 ms apart into field: how long the thread was busy at a stretch. Its processor time, not the time
// on the clock, so that a machine shared with other work does not count its own waits against the window.
double threadMilliseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double longestStall(QLineEdit* field, const std::function<void()>& waitUntilSettled)
{
    double longest = 0;
    double last = threadMilliseconds();
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double now = threadMilliseconds();
        longest = std::max(longest, now - last);
        last = now;
    });
    int typed = 0;
    QTimer keys;
    keys.setInterval(50);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        QTest::keyClick(field, typed % 2 ? Qt::Key_Backspace : Qt::Key_X);
        if (++typed == 20)
            keys.stop();
    });
    beat.start();
    keys.start();
    while (keys.isActive())
        QCoreApplication::processEvents();
    waitUntilSettled();
    beat.stop();
    return longest;
}

void benchApercu(Report& report, unsigned count, int rounds)
{
    std::fprintf(stderr, "the pages \"Aperçu\" over %u files...\n", count);
    const TempFolder folder;
    std::vector<std::string> names;
    std::unordered_set<std::string> listed;
    for (unsigned number = 1; number <= count; ++number) {
        names.push_back(numberedFile("IMG_", number, 6, ".jpg"));
        writeEmpty(report, folder.at(names.back()));
        listed.insert(names.back());
    }
    TForm1 window;
    window.show();
    QString folderText = QString::fromStdString(folder.path());
    window.DirectoryEdit1AcceptDirectory(nullptr, folderText);
    window.EditDebut1->setText(QStringLiteral("IMG_"));
    window.EditValIni1->setText(QStringLiteral("1"));
    window.EditValFin1->setText(QString::number(count));
    window.ComboNbChifr1->setCurrentIndex(5);
    window.EditFin1->setText(QStringLiteral(".jpg"));
    window.EditDebut2->setText(QStringLiteral("photo-"));
    window.ComboNbChifr2->setCurrentIndex(5);
    window.EditFin2->setText(QStringLiteral(".jpg"));
    window.FileListBoxSelection->setNames(names);
    window.LENRValIni->setText(QStringLiteral("1"));
    window.LENRFinNom->setText(QStringLiteral(".jpg"));
    window.ComboNRNbChifr->setCurrentIndex(5);
    window.MenuItemRenommeClick();
    kalvisto::showPage(window.NotebookRenommeAide, QStringLiteral("Aperçu"));
    untilTheApercuIsShown(window, *window.PageRenommeApercu, [] {});
    if (window.PageRenommeApercu->model->rowCount() != static_cast<int>(count))
        report.fail("the Aperçu of page Renomme holds too few rows");

    const auto keystroke = [&](QLineEdit* field, kalvisto::ApercuPage& page) {
        return takeTurns(
            rounds,
            [&](int turn) {
                return untilTheApercuIsShown(
                    window, page, [&] { QTest::keyClick(field, turn % 2 ? Qt::Key_Backspace : Qt::Key_X); });
            },
            [&](int) {
                std::size_t held = 0;
                const double time = millisecondsOf([&] { held = bareNewNames(listed, "photo-", count); });
                if (held != 0)
                    report.fail("the bare loop found a new name taken");
                return time;
            });
    };
    {
        kalvisto::ListedFacts facts;
        const kalvisto::RenommerFields fields { .dossier = folder.path(),
            .debut1 = "IMG_",
            .valIni1 = "1",
            .valFin1 = std::to_string(count),
            .nbChi1 = 6,
            .fin1 = ".jpg",
            .debut2 = "photo-",
            .valIni2 = "1",
            .nbChi2 = 6,
            .fin2 = ".jpg" };
        kalvisto::PreviewMemo memo;
        (void)kalvisto::previewRenommer(fields, facts, memo);
        const double afresh = millisecondsOf([&] { (void)kalvisto::previewRenommer(fields, facts); });
        const double kept = millisecondsOf([&] { (void)kalvisto::previewRenommer(fields, facts, memo); });
        std::fprintf(stderr,
            "  the preview alone, on this thread: %.1f ms afresh, %.1f ms after a keystroke\n", afresh, kept);
    }
    const Turns renomme = keystroke(window.EditDebut2, *window.PageRenommeApercu);
    report.addAtMost("Aperçu of page Renomme, " + std::to_string(count)
            + " numbers: a keystroke to the summary and the drawn rows",
        median(renomme.contender), median(renomme.reference), "ms",
        "a bare loop building the new names, each looked up in a hash set of the folder", 2.0);
    window.MenuItemNumeroteClick();
    kalvisto::showPage(window.NotebookNumerote, QStringLiteral("Aperçu"));
    const Turns numerote = keystroke(window.LENRDebutNom, *window.PageNumeroteApercu);
    report.addAtMost("Aperçu of page Numérote, a source of " + std::to_string(count)
            + ": a keystroke to the summary and the drawn rows",
        median(numerote.contender), median(numerote.reference), "ms", "the same bare loop", 2.0);

    window.MenuItemRenommeClick();
    kalvisto::showPage(window.NotebookRenommeAide, QStringLiteral("Aperçu"));
    QLineEdit bareField;
    bareField.show();
    const double stall = longestStall(window.EditDebut2, [&] {
        while (!window.apercuFeed->upToDate())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    });
    const double bareStall = longestStall(&bareField, [] {});
    report.add({ "longest stretch the GUI thread is busy, 20 keys 50 ms apart into EditDebut2 over "
            + std::to_string(count) + " numbers",
        stall, bareStall, "ms", "the same keys into a bare QLineEdit", bareStall > 0 ? stall / bareStall : 0,
        "<= 5 ms", stall <= 5.0 });

    // The first paint of the rows, the preview worked out: a page made afresh and shown, against a bare list
    // view filled with the same rows.
    const std::shared_ptr<const kalvisto::Preview> preview = window.PageRenommeApercu->model->preview();
    QStringList rows;
    for (std::uint64_t index = 0; index < preview->size(); ++index) {
        std::string current;
        std::string next;
        preview->namesAt(index, current, next);
        rows.append(QString::fromStdString(next));
    }
    const Turns paint = takeTurns(
        rounds,
        [&](int) {
            return millisecondsOf([&] {
                QTabWidget tabs;
                tabs.resize(760, 352);
                auto* page = new kalvisto::ApercuPage(&tabs, { 752, 324 }, "Page", "Bench");
                page->show(preview);
                tabs.show();
                processEvents();
                page->rows->viewport()->repaint();
            });
        },
        [&](int) {
            return millisecondsOf([&] {
                QListView view;
                QStringListModel model;
                view.setUniformItemSizes(true);
                view.setModel(&model);
                view.resize(744, 276);
                model.setStringList(rows);
                view.show();
                processEvents();
                view.viewport()->repaint();
            });
        });
    report.addAtMost("Aperçu of " + std::to_string(count) + " entries: first paint of its rows",
        median(paint.contender), median(paint.reference), "ms",
        "a bare QListView filled with the same rows, uniform sizes", 1.3);
}

int main(int argc, char** argv)
{
    // A benchmark is no test: it sets its own platform when nobody chose one, so that it runs anywhere.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--startup") == 0)
        return startupChild(argv[2]);

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--preview-memory") == 0)
        return previewMemoryChild(argv[2], argv[3]);
    bool quick = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
    }
    const auto wanted = [&only](const char* part) { return only.empty() || only == part; };

    Report report;
    if (wanted("batch"))
        // A round's renames move by a fifth from one round to the next on a shared machine, more than these
        // two targets leave: enough rounds that the median is the work's, not the round's.
        benchEngineBatch(report, quick ? 10000 : 100000, quick ? 2 : 9);
    if (wanted("journal"))
        benchJournal(report, quick ? 10000 : 100000, quick ? 2 : 11);
    if (wanted("flush"))
        benchFlush(report, quick ? 10000 : 100000, quick ? 2 : 5);
    if (wanted("exfat"))
        benchExfatBatch(
            report, 10000, quick ? 1 : 3); // exfat-fuse looks names up in a list: over a minute a batch
    if (wanted("numbering"))
        benchNumbering(report, 10000, quick ? 3 : 7);
    if (wanted("companions"))
        benchCompanions(report, quick ? 2000 : 10000, quick ? 3 : 7);
    if (wanted("refresh"))
        benchRefresh(report, quick ? 20000 : 100000, quick ? 3 : 7);
    if (wanted("log"))
        benchLog(report, quick ? 60000 : 600000, quick ? 1 : 3);
    if (wanted("preview"))
        benchPreview(report, quick ? 3 : 7);
    if (wanted("worst"))
        benchWorstRange(report, quick ? 10000 : 100000, quick ? 1 : 3);
    if (wanted("startup"))
        benchStartup(report, quick ? 5 : 15);
    if (wanted("apercu"))
        benchApercu(report, quick ? 20000 : 100000, quick ? 3 : 7);
    if (wanted("datesort"))
        benchSortByDate(report, 10000, quick ? 3 : 7);

    report.print();
    std::printf("\n%s\n", report.allMet() ? "Every target is met." : "Some targets are not met.");
    return report.failed() ? 1 : 0;
}
