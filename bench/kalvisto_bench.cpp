// Every hot path of the program against the best this machine does for the same work, in the same run, as one
// table: figure, reference, ratio, target, met. Each contender runs in turn with the other, round after
// round, and medians are compared, so that a machine busy with something else slows both alike. It never
// fails on a time; it fails only when the work itself goes wrong (a rename that should succeed, a list that
// is short).
//
//   kalvisto_bench [--quick] [--only batch|numbering|refresh|preview|worst|startup]
//   (--quick: smaller folders and fewer rounds, for a look at the table only)
#include "app/desktop_integration.h"
#include "bench/bench_support.h"
#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "engine/batch_rename.h"
#include "engine/names.h"
#include "tests/support/temp_folder.h"
#include "ui/main_window.h"
#include "ui/name_list_box.h"
#include "ui/picture_box.h"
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
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using kalvisto::TForm1;
using kalvisto::bench::Clock;
using kalvisto::bench::median;
using kalvisto::bench::millisecondsOf;
using kalvisto::bench::millisecondsSince;
using kalvisto::bench::rawTwoPhase;
using kalvisto::bench::sampleNames;
using kalvisto::testing::TempFolder;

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

std::vector<Row> rows;
bool failed = false;

void fail(const std::string& what)
{
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    failed = true;
}

// A row whose ratio figure / reference must stay at most limit.
void addAtMost(std::string path, double figure, double reference, std::string unit, std::string referenceText,
    double limit)
{
    const double ratio = reference > 0 ? figure / reference : 0;
    char target[32];
    std::snprintf(target, sizeof target, "<= %.2f x", limit);
    rows.push_back({ std::move(path), figure, reference, std::move(unit), std::move(referenceText), ratio,
        target, reference > 0 && ratio <= limit });
    std::fprintf(
        stderr, "  %s: %.1f against %.1f, %.2f x\n", rows.back().path.c_str(), figure, reference, ratio);
}

void processEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void writeEmpty(const std::string& path)
{
    const int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    if (file < 0) {
        fail("cannot create " + path);
        return;
    }
    ::close(file);
}

std::string numberedFile(const char* start, unsigned number, int digits, const char* end)
{
    return kalvisto::numberedName({ start, static_cast<std::uint8_t>(digits), end }, number);
}

// --- 1. The two-phase batch through the engine against a bare loop of 2N renameat2 calls.

void benchEngineBatch(unsigned count, int rounds)
{
    std::fprintf(stderr, "two-phase batch of %u files...\n", count);
    const int digits = 6;
    const TempFolder folder;
    for (unsigned i = 0; i < count; ++i)
        writeEmpty(folder.at(numberedFile("a-", i, digits, ".jpg")));
    std::vector<double> raw;
    std::vector<double> engine;
    for (int round = 0; round < rounds; ++round) {
        // Each round moves the files from a- to b- and back, once by each contender, who goes first taking
        // turns, so that neither always meets the folder as the other left it.
        for (int turn = 0; turn < 2; ++turn) {
            const char* from = turn == 0 ? "a-" : "b-";
            const char* to = turn == 0 ? "b-" : "a-";
            if ((turn == 0) == (round % 2 == 0)) {
                raw.push_back(millisecondsOf([&] {
                    if (rawTwoPhase(folder.path(), from, to, count, digits) != 0)
                        fail("a raw rename failed");
                }));
            } else {
                const auto nbChi = static_cast<std::uint8_t>(digits);
                const kalvisto::TCmdRen command { folder.path(), { from, 0, count - 1, nbChi, ".jpg" },
                    { to, 0, nbChi, ".jpg" } };
                kalvisto::LineLog log;
                engine.push_back(
                    millisecondsOf([&] { (void)kalvisto::executePatternRenaming(command, log); }));
                if (!log.lines.empty())
                    fail("an engine rename failed");
            }
        }
    }
    addAtMost("two-phase batch of " + std::to_string(count) + " files, engine", median(engine), median(raw),
        "ms", "2N renameat2(RENAME_NOREPLACE), bare loop", 1.10);
}

// --- 2. "Numéroter la source" through the window against the engine batch of the same files.

void benchNumbering(unsigned count, int rounds)
{
    std::fprintf(stderr, "numbering %u files through the window...\n", count);
    const TempFolder folder;
    std::vector<std::string> source;
    for (unsigned i = 1; i <= count; ++i) {
        source.push_back(numberedFile("f-", i, 5, ".x"));
        writeEmpty(folder.at(source.back()));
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
    const kalvisto::TRegretsNumerote record { folder.path(), { "g-", 1, 5, ".x" } };

    std::vector<double> throughWindow;
    std::vector<double> engine;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                window.FileListBoxSelection->setNames(source);
                processEvents();
                throughWindow.push_back(millisecondsOf([&] { window.ButtonNumerote->click(); }));
                if (window.FileListBox1->count() != count || window.FileListBox1->nameAt(0) != "g-00001.x")
                    fail("the window did not number the source");
                window.ButtonNumeroteDefaire->click();
            } else {
                kalvisto::LineLog log;
                kalvisto::Regrets regrets;
                engine.push_back(
                    millisecondsOf([&] { regrets = kalvisto::executeNumbering(record, source, log); }));
                kalvisto::VectorNameList undone;
                (void)kalvisto::executeNumberingUndo(record, regrets, undone, log);
                if (!log.lines.empty())
                    fail("a numbering rename failed");
            }
            processEvents();
        }
    }
    addAtMost("\"Numéroter la source\" of " + std::to_string(count) + " files, click to refreshed list",
        median(throughWindow), median(engine), "ms", "the engine batch of the same files", 1.5);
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

void benchRefresh(unsigned count, int rounds)
{
    std::fprintf(stderr, "refresh of a folder of %u files...\n", count);
    const TempFolder folder;
    for (const auto& name : sampleNames(count))
        writeEmpty(folder.at(name));
    for (unsigned i = 0; i < count / 100; ++i) {
        std::filesystem::create_directory(folder.at("dossier " + std::to_string(i)));
        writeEmpty(folder.at(".cache-" + std::to_string(i)));
    }
    kalvisto::FolderListBox box;
    box.resize(136, 468);
    box.show();
    box.setListedFolder(folder.path());
    processEvents();
    std::vector<double> ours;
    std::vector<double> reference;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                ours.push_back(millisecondsOf([&] { box.refresh(); }));
                if (box.count() != count)
                    fail("the folder list holds " + std::to_string(box.count()) + " names");
            } else {
                std::size_t seen = 0;
                reference.push_back(millisecondsOf([&] { seen = readAndCollate(folder.path()); }));
                if (seen < count)
                    fail("readdir saw too few names");
            }
            processEvents();
        }
    }
    addAtMost("refresh of " + std::to_string(count) + " files, " + std::to_string(count / 100)
            + " folders and as many dot-files, to the filled list",
        median(ours), median(reference), "ms", "readdir + one QCollator sort (case-insensitive)", 1.3);
}

// --- 4. The preview: selection change to picture held, against libjpeg at 1/8 and QImageReader.

// A click on the row of name in the folder list, as the user makes it: the preview follows the user's
// gestures only.
void clickRow(TForm1& window, const std::string& name)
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
    fail("no row named " + name);
}

struct PreviewFixture {
    explicit PreviewFixture(const TempFolder& folder)
    {
        window.show();
        processEvents();
        QString chosen = QString::fromStdString(folder.path());
        window.DirectoryEdit1AcceptDirectory(nullptr, chosen);
        processEvents();
    }

    // Clicks the row of name in the folder list and returns when the window has handled the click.
    void select(const std::string& name) { clickRow(window, name); }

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
    clickRow(window, name);
    (void)window.grab();
    std::printf("%ld\n", kalvisto::bench::peakResidentKiB() - atRest);
    std::fflush(stdout);
    std::_Exit(window.Image1->hasPicture() ? 0 : 1);
}

std::string selfPath()
{
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

// Runs this program again with arguments, and gives the first line it prints, the time from the spawn to
// that line in milliseconds, or nothing when the child failed.
std::optional<std::pair<std::string, double>> runChild(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const std::string self = selfPath();
    std::vector<char*> argv { const_cast<char*>(self.c_str()) };
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const auto start = Clock::now();
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string line;
    char character = 0;
    double elapsed = -1;
    while (::read(pipeEnds[0], &character, 1) == 1) {
        if (character == '\n') {
            if (elapsed < 0)
                elapsed = millisecondsSince(start);
            break;
        }
        line.push_back(character);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (elapsed < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return std::make_pair(line, elapsed);
}

void benchPreview(int rounds)
{
    const TempFolder folder;
    for (const auto& [width, height] : { std::pair { 4000, 3000 }, std::pair { 6000, 4000 } }) {
        const std::string name = "photo-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
        std::fprintf(stderr, "preview of %s...\n", name.c_str());
        kalvisto::bench::writePhoto(folder.at(name), width, height);
        folder.write("other.txt");
        PreviewFixture fixture(folder);
        std::vector<double> ours;
        std::vector<double> libjpeg;
        std::vector<double> reader;
        for (int round = 0; round < rounds; ++round) {
            fixture.select("other.txt");
            processEvents();
            const double preview = millisecondsOf([&] { fixture.select(name); });
            if (!fixture.window.Image1->hasPicture())
                fail("the preview holds no picture");
            processEvents();
            const double eighth
                = millisecondsOf([&] { (void)kalvisto::bench::decodeWithLibjpeg(folder.at(name), 8); });
            const double full = millisecondsOf([&] {
                QImageReader read(QString::fromStdString(folder.at(name)));
                if (read.read().isNull())
                    fail("QImageReader read nothing");
            });
            ours.push_back(preview);
            libjpeg.push_back(eighth);
            reader.push_back(full);
        }
        const std::string size = std::to_string(width) + " x " + std::to_string(height);
        addAtMost("preview of a " + size + " JPEG, selection change to picture held", median(ours),
            median(libjpeg), "ms", "libjpeg's own decode at scale 1/8", 1.2);
        const double speedUp = median(reader) / median(ours);
        rows.push_back({ "preview of a " + size + " JPEG, against a full-size read", median(ours),
            median(reader), "ms", "QImageReader full-size read", median(ours) / median(reader),
            ">= 5 x faster (<= 0.20 x)", speedUp >= 5 });
        long grown = -1;
        if (const auto child = runChild({ "--preview-memory", folder.path(), name }))
            grown = std::strtol(child->first.c_str(), nullptr, 10);
        else
            fail("the preview memory child failed");
        const double megabytes = static_cast<double>(grown) / 1024.0;
        rows.push_back({ "preview of a " + size + " JPEG, memory above the window at rest", megabytes, 25,
            "MB", "limit", megabytes / 25, "< 25 MB", grown >= 0 && megabytes < 25 });
        std::filesystem::remove(folder.at(name));
        std::filesystem::remove(folder.at("other.txt"));
    }
}

// --- 5. The worst case of the bound: the longest range with no file, against the same lines in a bare box.

void benchWorstRange(std::uint32_t numbers, int rounds)
{
    std::fprintf(stderr, "range of %u numbers with no file...\n", numbers);
    const TempFolder folder;
    std::vector<double> ours;
    std::vector<double> reference;
    std::vector<double> answers;
    std::vector<double> answersAtRest;
    QString lines;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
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
                ours.push_back(millisecondsOf([&] {
                    window->ButtonRenommer->click();
                    (void)window->MemoRenommeMessages->grab();
                }));
                if (window->MemoRenommeMessages->document()->blockCount() < static_cast<int>(6 * numbers))
                    fail("the log holds too few lines");
                if (lines.isEmpty())
                    lines = window->MemoRenommeMessages->toPlainText();
                processEvents();
                answers.push_back(answer());
            } else {
                if (lines.isEmpty())
                    continue;
                auto box = std::make_unique<QPlainTextEdit>();
                box->setReadOnly(true);
                box->resize(752, 324);
                box->show();
                processEvents();
                reference.push_back(millisecondsOf([&] {
                    box->setPlainText(lines);
                    (void)box->grab();
                }));
            }
            processEvents();
        }
    }
    addAtMost("worst case of the bound: " + std::to_string(numbers) + " numbers, no file, click to log shown",
        median(ours), median(reference), "ms", "the same lines set into a bare QPlainTextEdit", 1.3);
    const double answer = median(answers);
    rows.push_back({ "the window answers afterwards: a page shown and back", answer, median(answersAtRest),
        "ms", "the same on the window at rest",
        median(answersAtRest) > 0 ? answer / median(answersAtRest) : 0, "< 100 ms", answer < 100 });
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

void benchStartup(int rounds)
{
    std::fprintf(stderr, "start-up...\n");
    std::vector<double> ours;
    std::vector<double> bare;
    std::vector<double> oursPeak;
    std::vector<double> barePeak;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool window = (turn == 0) == (round % 2 == 0);
            const auto child = runChild({ "--startup", window ? "window" : "bare" });
            if (!child) {
                fail("a start-up child failed");
                return;
            }
            (window ? ours : bare).push_back(child->second);
            (window ? oursPeak : barePeak).push_back(std::strtod(child->first.c_str(), nullptr) / 1024.0);
        }
    }
    addAtMost("start-up to the first painted window", median(ours), median(bare), "ms",
        "a bare QMainWindow with 40 child widgets", 1.3);
    addAtMost("start-up, peak memory", median(oursPeak), median(barePeak), "MB", "the same bare window", 1.3);
}

void printTable()
{
    std::printf("| Hot path | Figure | Reference | Ratio | Target | Met |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const auto& row : rows) {
        std::printf("| %s | %.1f %s | %.1f %s (%s) | %.2f | %s | %s |\n", row.path.c_str(), row.figure,
            row.unit.c_str(), row.reference, row.unit.c_str(), row.referenceText.c_str(), row.ratio,
            row.target.c_str(), row.met ? "yes" : "**no**");
    }
}

} // namespace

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

    if (wanted("batch"))
        benchEngineBatch(quick ? 10000 : 100000, quick ? 2 : 3);
    if (wanted("numbering"))
        benchNumbering(10000, quick ? 3 : 7);
    if (wanted("refresh"))
        benchRefresh(quick ? 20000 : 100000, quick ? 3 : 7);
    if (wanted("preview"))
        benchPreview(quick ? 3 : 7);
    if (wanted("worst"))
        benchWorstRange(quick ? 10000 : 100000, quick ? 1 : 3);
    if (wanted("startup"))
        benchStartup(quick ? 5 : 15);

    printTable();
    bool allMet = true;
    for (const auto& row : rows)
        allMet = allMet && row.met;
    std::printf("\n%s\n", allMet ? "Every target is met." : "Some targets are not met.");
    return failed ? 1 : 0;
}
