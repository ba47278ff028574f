// A session that ends in the middle of a batch: a child process runs the real window with the program's own
// signal handling, starts a long shift by one on page "Renomme", and receives SIGTERM as at a logout. It must
// stop the batch as "Interrompre" does, leave no ".temp" name and no journal, and end with status 0. Outside
// a batch the same signal ends the program at once.
#include "app/session_signals.h"
#include "engine/names.h"
#include "tests/support/temp_folder.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using kalvisto::testing::TempFolder;
namespace fs = std::filesystem;

constexpr int kFiles = 30000;
const kalvisto::NamePattern kSeries { "n", 6, ".jpg" };

std::string nameOf(int file)
{
    return kalvisto::numberedName(kSeries, static_cast<std::uint64_t>(file));
}

// The child: the program's main, with the window's fields filled for a shift by one and, when batch is set,
// "Renommer" pressed as soon as the event loop runs.
[[noreturn]] void runProgram(const std::string& folder, bool batch)
{
    int argc = 1;
    char name[] = "kalvisto";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    kalvisto::handleSessionEnd(application);
    kalvisto::TForm1 window;
    window.show();
    QString chosen = QString::fromStdString(folder);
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
    const int status = QApplication::exec();
    std::_Exit(status == 0 ? 0 : 4);
}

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
        ::setenv("XDG_STATE_HOME", state_.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    pid_t start(bool batch)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
            runProgram(folder_.path(), batch);
        return pid;
    }

    // Waits for the child's end, killing it after a minute.
    static int reap(pid_t pid)
    {
        int status = 0;
        for (int waited = 0; waited < 6000; ++waited) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
        return status;
    }

    TempFolder folder_;
    TempFolder state_;
};

TEST_F(SessionEnd, SigtermDuringABatchStopsItLeavesNoTemporaryNameAndEndsWithStatusZero)
{
    const pid_t pid = start(true);
    ASSERT_GT(pid, 0);
    // The journal appears just before the first rename: the batch runs from then on.
    const std::string journals = state_.at("kalvisto");
    for (int waited = 0; waited < 3000 && !fs::exists(journals); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(fs::exists(journals)) << "the batch did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, SIGTERM);
    const int status = reap(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::set<std::string> names = folder_.names();
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kFiles));
    for (const std::string& name : names)
        ASSERT_FALSE(name.ends_with(".temp")) << name;
    // A shift by one keeps no part of a stopped phase one: every file has its old name again. A signal that
    // came once phase one was over lets phase two finish: every file has its new name.
    const bool finished = names.count(nameOf(kFiles)) == 1;
    for (int file = 0; file < kFiles; ++file)
        ASSERT_EQ(folder_.read(nameOf(finished ? file + 1 : file)), std::to_string(file));
    EXPECT_FALSE(finished) << "the signal came after phase one: make the batch longer";
    EXPECT_FALSE(fs::exists(journals));
}

TEST_F(SessionEnd, SigtermOutsideABatchEndsTheProgramAtOnce)
{
    const pid_t pid = start(false);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, SIGTERM);
    const int status = reap(pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(folder_.exists(nameOf(0)));
}

} // namespace
