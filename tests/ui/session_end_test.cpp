// A session that ends in the middle of a batch, through the real program: a child process runs the window
// with the program's own handling of the end of a session, starts a long shift by one on page "Renomme", and
// the session then ends under it:
// - by SIGTERM (a logout), SIGHUP or SIGINT: the batch must stop as "Interrompre" does, leave no ".temp" name
//   and no journal, and the program end with status 0. Outside a batch SIGTERM ends the program at once.
// - by the loss of its display (its X server killed): the batch must end the same way, after which the
//   program ends with status 1, the status Qt's X11 platform gives a broken connection; or, where Qt met the
//   broken connection first and ended the program in the middle of the batch, the journal must be there for
//   the next start. The batch's progress alone, on a display lost between two reports, must stop phase one
//   without handling an event.
// - by SIGKILL: the files stay where the kill found them, and the next start must ask about the batch, offer
//   both ways out, and leave every file under its new name or every file under its old name.
#include "app/session_signals.h"
#include "engine/batch_journal.h"
#include "engine/names.h"
#include "tests/support/temp_folder.h"
#include "ui/batch_progress.h"
#include "ui/main_window.h"
#include "ui/recovery_question.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using kalvisto::testing::TempFolder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFiles = 30000;
const kalvisto::NamePattern kSeries { "n", 6, ".jpg" };

std::string nameOf(int file)
{
    return kalvisto::numberedName(kSeries, static_cast<std::uint64_t>(file));
}

// Where a child runs: its folders, and the display it draws on (none: offscreen).
struct Place {
    std::string files;
    std::string state;
    std::string display;
    // The child's standard error, for what Qt says there.
    std::string errors;
};

void enter(const Place& place)
{
    ::setenv("XDG_STATE_HOME", place.state.c_str(), 1);
    if (place.display.empty()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", place.display.c_str(), 1);
        ::unsetenv("XAUTHORITY");
    }
    if (!place.errors.empty()) {
        const int fd = ::open(place.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::dup2(fd, STDERR_FILENO);
    }
}

// An abort in the child leaves its stack on the child's standard error, which a failing test shows, and then
// ends the child as the abort would have.
extern "C" void tellAbort(int signal)
{
    void* frames[64];
    const int depth = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The child: the program's main, with the window's fields filled for a shift by one and, when batch is set,
// "Renommer" pressed as soon as the event loop runs.
[[noreturn]] void runProgram(const Place& place, bool batch)
{
    enter(place);
    ::signal(SIGABRT, tellAbort);
    int argc = 1;
    char name[] = "kalvisto";
    char* argv[] = { name, nullptr };
    kalvisto::Program application(argc, argv);
    kalvisto::TForm1 window(application.batchProgress());
    window.show();
    QString chosen = QString::fromStdString(place.files);
    window.DirectoryEdit1AcceptDirectory(&window, chosen);
    window.EditDebut1->setText("n");
    window.EditValIni1->setText("0");
    window.EditValFin1->setText(QString::number(kFiles - 1));
    window.ComboNbChifr1->setCurrentText("6");
    window.EditFin1->setText(".jpg");
    window.EditDebut2->setText("n");
    window.EditValIni2->setText("1");
    window.ComboNbChifr2->setCurrentText("6");
    window.EditFin2->setText(".jpg");
    if (batch)
        QTimer::singleShot(0, &window, [&window] { window.ButtonRenommerClick(&window); });
    const int status = application.run();
    std::_Exit(status == 0 ? 0 : 4);
}

// What the next start's child tells with its status.
enum NextStart { kAnswered = 0, kNotAsked = 5, kNotBothWays = 6 };

// The child of the next start: the program's start with its question, answered with the dialog's own
// buttons once the question is up, after checking that it names the folder and the command and offers both
// ways.
[[noreturn]] void runNextStart(const Place& place, kalvisto::RecoveryAnswer answer)
{
    enter(place);
    int argc = 1;
    char name[] = "kalvisto";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    kalvisto::TForm1 window;
    window.show();
    int outcome = kNotAsked;
    QTimer answering;
    answering.setInterval(10);
    const QString folder = QString::fromStdString(place.files);
    QObject::connect(&answering, &QTimer::timeout, &window, [&answering, &outcome, &folder, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answering.stop();
        QAbstractButton* finish = nullptr;
        QAbstractButton* giveBack = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("Terminer le renommage"))
                finish = button;
            else if (button->text() == QStringLiteral("Rendre les anciens noms"))
                giveBack = button;
        }
        const bool asked = box->buttons().size() == 2 && finish && giveBack && box->text().contains(folder)
            && box->text().contains(QStringLiteral("Renommer « n000000.jpg » … « n029999.jpg »"));
        outcome = asked ? kAnswered : kNotBothWays;
        if (QAbstractButton* chosen = answer == kalvisto::RecoveryAnswer::Finish ? finish : giveBack)
            chosen->click();
        else
            box->done(0);
    });
    answering.start();
    kalvisto::askAboutCutBatches(window, kalvisto::journalFolder());
    std::_Exit(outcome);
}

// The child of a progress alone on a display that the parent kills between two reports: the report after
// the loss must stop phase one, as "Interrompre" does, without handling an event (Qt would end the program
// there), and phase two must go on. Its status: 0 when all went so.
[[noreturn]] void runProgressAcrossALoss(const Place& place, int ready, int killed)
{
    enter(place);
    int argc = 1;
    char name[] = "kalvisto";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    QWidget window;
    window.show();
    kalvisto::BatchProgressDialog progress(&window, 0);
    bool shown = true;
    for (std::uint64_t done = 0; done < 3; ++done)
        shown = progress.carryOn(kalvisto::BatchPhase::One, done, 100) && shown;
    const char byte = 1;
    char told = 0;
    if (::write(ready, &byte, 1) != 1 || ::read(killed, &told, 1) != 1)
        std::_Exit(2);
    // Qt's reader of the connection sees it break on its own thread.
    std::this_thread::sleep_for(300ms);
    const bool stopped = !progress.carryOn(kalvisto::BatchPhase::One, 3, 100) && progress.interrupted();
    const bool phaseTwoGoesOn = progress.carryOn(kalvisto::BatchPhase::Two, 0, 100)
        && progress.carryOn(kalvisto::BatchPhase::Two, 50, 100);
    std::_Exit(shown && stopped && phaseTwoGoesOn ? 0 : 3);
}

// A private X server on a display number of its own choosing; killed at the latest with the test, also when
// the test fails. where() is empty when it could not start, and why() then says why.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        int ready[2] = { -1, -1 };
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            why_ = "no pipe for Xvfb";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // The server writes its display number into this descriptor once it takes connections.
            ::fcntl(ready[1], F_SETFD, 0);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        if (pid_ < 0) {
            ::close(ready[0]);
            why_ = "no process for Xvfb";
            return;
        }
        std::string number;
        for (;;) {
            pollfd wait { ready[0], POLLIN, 0 };
            char byte = 0;
            if (::poll(&wait, 1, 10000) != 1 || ::read(ready[0], &byte, 1) != 1 || byte == '\n')
                break;
            number.push_back(byte);
        }
        ::close(ready[0]);
        if (number.empty()) {
            why_ = "Xvfb did not start (Debian: the xvfb package, which scripts/packages.sh installs)";
            kill();
            return;
        }
        where_ = ":" + number;
    }
    ~PrivateDisplay() { kill(); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    [[nodiscard]] const std::string& where() const { return where_; }
    [[nodiscard]] const std::string& why() const { return why_; }

    // As a crash of the X server would: the connections break at once.
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string where_;
    std::string why_;
};

// A child process that is killed and reaped at the latest with the test.
class Child {
public:
    template <typename Body>
    explicit Child(Body body)
        : pid_(::fork())
    {
        if (pid_ == 0)
            body();
    }
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    void signal(int number) const { ::kill(pid_, number); }

    // Waits for the child's end, killing it after a minute.
    int reap()
    {
        int status = 0;
        for (int waited = 0; waited < 6000; ++waited) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(10ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        ADD_FAILURE() << "the program did not end";
        return status;
    }

private:
    pid_t pid_;
};

enum class Naming { Old, New };

class SessionEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int file = 0; file < kFiles; ++file) {
            const int fd = ::open(folder_.at(nameOf(file)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            const std::string content = std::to_string(file);
            ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
            ::close(fd);
        }
    }

    [[nodiscard]] Place place(const std::string& display = {}) const
    {
        return { folder_.path(), state_.path(), display,
            display.empty() ? std::string() : output_.at("errors") };
    }

    [[nodiscard]] std::string journals() const { return state_.at("kalvisto"); }

    // The journal of the batch, which appears just before its first rename: the batch runs from then on.
    [[nodiscard]] std::optional<fs::path> waitForJournal() const
    {
        for (int waited = 0; waited < 3000; ++waited) {
            std::error_code error;
            for (const auto& item : fs::directory_iterator(journals(), error)) {
                if (item.path().extension() == ".journal")
                    return item.path();
            }
            std::this_thread::sleep_for(2ms);
        }
        return std::nullopt;
    }

    // Phase one has moved the first file (its temporary name is its new name with ".temp"): it runs, and
    // has something to stop or to give back.
    [[nodiscard]] bool waitForFirstRename() const
    {
        const std::string first = folder_.at(nameOf(1) + ".temp");
        for (int waited = 0; waited < 20000; ++waited) {
            if (fs::exists(first))
                return true;
            std::this_thread::sleep_for(500us);
        }
        return false;
    }

    // Phase one is over once the journal has grown by its second record.
    static bool waitForPhaseTwo(const fs::path& journal)
    {
        std::error_code error;
        const auto start = fs::file_size(journal, error);
        for (int waited = 0; waited < 20000; ++waited) {
            const auto now = fs::file_size(journal, error);
            if (error)
                return false;
            if (now > start)
                return true;
            std::this_thread::sleep_for(500us);
        }
        return false;
    }

    // Every file once, none under a temporary name, and all of them under the names of one naming.
    void expectOneNaming(Naming naming) const
    {
        const std::set<std::string> names = folder_.names();
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kFiles));
        for (const std::string& name : names)
            ASSERT_FALSE(name.ends_with(".temp")) << name;
        const int shift = naming == Naming::New ? 1 : 0;
        for (int file = 0; file < kFiles; ++file)
            ASSERT_EQ(folder_.read(nameOf(file + shift)), std::to_string(file));
    }

    [[nodiscard]] Naming namingFound() const
    {
        return folder_.exists(nameOf(kFiles)) ? Naming::New : Naming::Old;
    }

    [[nodiscard]] bool holdsTemporaryNames() const
    {
        const std::set<std::string> names = folder_.names();
        return std::any_of(
            names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".temp"); });
    }

    TempFolder folder_;
    TempFolder state_;
    TempFolder output_;
};

// SIGTERM (a logout), SIGHUP (the session gone) and SIGINT (Ctrl+C) alike.
class SessionSignal : public SessionEnd, public ::testing::WithParamInterface<int> { };

TEST_P(SessionSignal, DuringABatchStopsItLeavesNoTemporaryNameAndEndsWithStatusZero)
{
    const Place where = place();
    Child program([&where] { runProgram(where, true); });
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitForJournal()) << "the batch did not start";
    ASSERT_TRUE(waitForFirstRename()) << "phase one renamed nothing";
    program.signal(GetParam());
    const int status = program.reap();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A shift by one keeps no part of a stopped phase one: every file has its old name again. A signal that
    // came once phase one was over lets phase two finish: every file has its new name.
    const Naming found = namingFound();
    expectOneNaming(found);
    EXPECT_EQ(found, Naming::Old) << "the signal came after phase one: make the batch longer";
    EXPECT_FALSE(fs::exists(journals()));
}

INSTANTIATE_TEST_SUITE_P(SessionEnd, SessionSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
    [](const ::testing::TestParamInfo<int>& tested) { return std::string(sigabbrev_np(tested.param)); });

TEST_F(SessionEnd, SigtermOutsideABatchEndsTheProgramAtOnce)
{
    const Place where = place();
    Child program([&where] { runProgram(where, false); });
    ASSERT_TRUE(program.started());
    std::this_thread::sleep_for(500ms);
    program.signal(SIGTERM);
    const int status = program.reap();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(folder_.exists(nameOf(0)));
}

// The display lost in phase one stops the batch, which gives a shift by one all its old names back; lost in
// phase two, the batch finishes. Either way no ".temp" name and no journal remain, and only then does the
// program end, with a line that says why and status 1.
class DisplayLoss : public SessionEnd, public ::testing::WithParamInterface<bool> { };

TEST_P(DisplayLoss, EndsTheBatchAsInterrompreThenTheProgram)
{
    const bool inPhaseTwo = GetParam();
    PrivateDisplay display;
    if (display.where().empty())
        GTEST_SKIP() << display.why();
    const Place where = place(display.where());
    Child program([&where] { runProgram(where, true); });
    ASSERT_TRUE(program.started());
    const std::optional<fs::path> journal = waitForJournal();
    ASSERT_TRUE(journal) << "the batch did not start";
    if (inPhaseTwo) {
        ASSERT_TRUE(waitForPhaseTwo(*journal)) << "phase one did not end";
    } else {
        ASSERT_TRUE(waitForFirstRename()) << "phase one renamed nothing";
    }
    display.kill();
    const int status = program.reap();
    std::ifstream errors(where.errors);
    const std::string said((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << ", saying: " << said;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The program's own line once the batch is over; Qt's, when Qt saw the broken connection in the middle of
    // the batch and ended the program there, leaving the batch to its journal.
    const bool ownEnd = said.find("la connexion à l'écran est perdue") != std::string::npos;
    EXPECT_TRUE(ownEnd || said.find("The X11 connection broke") != std::string::npos) << said;
    if (!ownEnd) {
        ASSERT_TRUE(waitForJournal()) << "Qt ended the batch and no journal is left";
        const Place offscreen = place();
        Child next([&offscreen] { runNextStart(offscreen, kalvisto::RecoveryAnswer::GiveBack); });
        ASSERT_TRUE(next.started());
        const int answered = next.reap();
        ASSERT_TRUE(WIFEXITED(answered));
        EXPECT_EQ(WEXITSTATUS(answered), kAnswered);
        expectOneNaming(Naming::Old);
        EXPECT_FALSE(fs::exists(journals()));
        return;
    }

    const Naming found = namingFound();
    expectOneNaming(found);
    EXPECT_EQ(found, inPhaseTwo ? Naming::New : Naming::Old)
        << (inPhaseTwo ? "" : "the display was lost after phase one: make the batch longer");
    EXPECT_FALSE(fs::exists(journals()));
}

TEST(ProgressOnALostDisplay, StopsPhaseOneWithoutHandlingEventsAndLetsPhaseTwoGoOn)
{
    PrivateDisplay display;
    if (display.where().empty())
        GTEST_SKIP() << display.why();
    const TempFolder state;
    const Place where { {}, state.path(), display.where(), state.at("errors") };
    int ready[2] = { -1, -1 };
    int killed[2] = { -1, -1 };
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(killed, O_CLOEXEC), 0);
    Child progress([&where, &ready, &killed] { runProgressAcrossALoss(where, ready[1], killed[0]); });
    ASSERT_TRUE(progress.started());
    pollfd wait { ready[0], POLLIN, 0 };
    char byte = 0;
    ASSERT_EQ(::poll(&wait, 1, 30000), 1) << "the progress did not report";
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    display.kill();
    ASSERT_EQ(::write(killed[1], &byte, 1), 1);
    const int status = progress.reap();
    for (const int fd : { ready[0], ready[1], killed[0], killed[1] })
        ::close(fd);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 1 ? "Qt ended the program" : "");
}

INSTANTIATE_TEST_SUITE_P(SessionEnd, DisplayLoss, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& tested) { return tested.param ? "InPhaseTwo" : "InPhaseOne"; });

// A kill leaves the batch cut wherever it was; the next start asks, and either answer makes the folder whole.
struct KillCase {
    const char* name;
    bool inPhaseTwo;
    kalvisto::RecoveryAnswer answer;
};

class Kill : public SessionEnd, public ::testing::WithParamInterface<KillCase> { };

TEST_P(Kill, TheNextStartOffersBothWaysAndTheChosenOneLeavesEveryFileUnderOneNaming)
{
    const KillCase& kill = GetParam();
    const Place where = place();
    {
        Child program([&where] { runProgram(where, true); });
        ASSERT_TRUE(program.started());
        const std::optional<fs::path> journal = waitForJournal();
        ASSERT_TRUE(journal) << "the batch did not start";
        if (kill.inPhaseTwo) {
            ASSERT_TRUE(waitForPhaseTwo(*journal)) << "phase one did not end";
            std::this_thread::sleep_for(20ms);
        } else {
            ASSERT_TRUE(waitForFirstRename()) << "phase one renamed nothing";
        }
        program.signal(SIGKILL);
        const int status = program.reap();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the kill did not end the program";
    }
    ASSERT_TRUE(holdsTemporaryNames()) << "the kill found no file under its temporary name";

    Child next([&where, &kill] { runNextStart(where, kill.answer); });
    ASSERT_TRUE(next.started());
    const int status = next.reap();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kAnswered);
    expectOneNaming(kill.answer == kalvisto::RecoveryAnswer::Finish ? Naming::New : Naming::Old);
    EXPECT_FALSE(fs::exists(journals()));
}

INSTANTIATE_TEST_SUITE_P(SessionEnd, Kill,
    ::testing::Values(KillCase { "InPhaseOneThenFinish", false, kalvisto::RecoveryAnswer::Finish },
        KillCase { "InPhaseOneThenGiveBack", false, kalvisto::RecoveryAnswer::GiveBack },
        KillCase { "InPhaseTwoThenFinish", true, kalvisto::RecoveryAnswer::Finish },
        KillCase { "InPhaseTwoThenGiveBack", true, kalvisto::RecoveryAnswer::GiveBack }),
    [](const ::testing::TestParamInfo<KillCase>& tested) { return std::string(tested.param.name); });

} // namespace
