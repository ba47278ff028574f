// The signals that end a session, and an exit in the middle of a batch.
#include "app/session_signals.h"

#include "commands/recovery.h"
#include "engine/batch_journal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdlib>

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kalvisto {

namespace {

// Writes nowhere: with the display gone, nobody reads the lines of an exit.
class NoLog final : public MessageLog {
public:
    void empty() override { }
    void appendLine(std::string_view) override { }
};

void endBatchAtExit()
{
    std::optional<JournalContent> content = runningBatchContent();
    if (!content)
        return;
    // Between two renames here, so the files are where the journal says. As "Interrompre" would: a batch in
    // phase one gives the names back, one in phase two finishes, one already stopped ends as it was ending.
    NoLog log;
    endCutBatchAsStopped(*content, log);
    forgetRunningBatch();
    // With the status Qt's exit gives, and before the destructors of the objects made since the program
    // started, which the batch's own code, still on the stack, might otherwise meet.
    std::_Exit(EXIT_FAILURE);
}

#if !defined(_WIN32)
int wakeUp[2] = { -1, -1 };

extern "C" void onSessionSignal(int signal)
{
    const int saved = errno;
    if (requestBatchStop()) {
        // The event loop ends the program once the batch has ended.
        const char byte = 1;
        (void)::write(wakeUp[1], &byte, 1);
        errno = saved;
        return;
    }
    // No batch: the signal's own end, at once.
    struct sigaction plain { };
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    (void)::sigaction(signal, &plain, nullptr);
    (void)::raise(signal);
    errno = saved;
}
#endif

} // namespace

void handleSessionEnd(QCoreApplication& application)
{
    std::atexit(endBatchAtExit);
#if defined(_WIN32)
    (void)application;
#else
    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char bytes[64];
        while (::read(wakeUp[0], bytes, sizeof bytes) > 0) { }
        // Reached from the event loop only once the batch has ended, or from the progress dialog's handling
        // of events during the batch: either way the loop ends after the handler that runs the batch.
        QCoreApplication::exit(0);
    });
    struct sigaction action { };
    action.sa_handler = onSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGHUP, SIGINT })
        (void)::sigaction(signal, &action, nullptr);
#endif
}

} // namespace kalvisto
