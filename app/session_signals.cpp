// The signals that end a session, and the program's end after the batch they stopped.
#include "app/session_signals.h"

#include "ui/texts.h"

#include <QAbstractNativeEventFilter>

#include <cstdio>
#include <cstdlib>
#include <memory>

#if defined(_WIN32)
#include <QByteArray>

#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace kalvisto {

namespace {

#if defined(_WIN32)
// The Windows side of a logout or a shutdown: the system asks each window whether the session may end
// (WM_QUERYENDSESSION), then tells it that it ends (WM_ENDSESSION). Asked while a batch runs, the program
// stops the batch as a signal does on the other systems, and asks the session to wait: once the batch is over
// the program ends, and the session with it. Outside a batch, Qt answers as it always does. A session ended
// all the same (the user chose to end it at once) may end the program at any moment: its journal is what the
// next start recovers.
class SessionEndFilter final : public QAbstractNativeEventFilter {
public:
    explicit SessionEndFilter(StopRequest& stop)
        : stop_(stop)
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (eventType != "windows_generic_MSG"
            || static_cast<const MSG*>(message)->message != WM_QUERYENDSESSION
            || !stop_.requestWhileRunning(StopRequest::Why::SessionEnds))
            return false;
        *result = FALSE;
        return true;
    }

private:
    StopRequest& stop_;
};
#else
// What the signal handlers reach: a handler takes no argument. Set while the program lives.
StopRequest* watched = nullptr;

extern "C" void onSessionSignal(int signal)
{
    const int saved = errno;
    if (watched && watched->requestWhileRunning(StopRequest::Why::SessionEnds)) {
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

Program::Program(int& argc, char** argv)
    : QApplication(argc, argv)
{
#if defined(_WIN32)
    sessionEnd_ = std::make_unique<SessionEndFilter>(stop_);
    installNativeEventFilter(sessionEnd_.get());
#else
    watched = &stop_;
    struct sigaction action { };
    action.sa_handler = onSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGHUP, SIGINT })
        (void)::sigaction(signal, &action, nullptr);
#endif
}

Program::~Program()
{
#if defined(_WIN32)
    removeNativeEventFilter(sessionEnd_.get());
#else
    struct sigaction plain { };
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (const int signal : { SIGTERM, SIGHUP, SIGINT })
        (void)::sigaction(signal, &plain, nullptr);
    watched = nullptr;
#endif
}

BatchProgressFactory Program::batchProgress()
{
    return [this](QWidget* window) {
        return std::make_unique<BatchProgressDialog>(
            window, BatchProgressDialog::kShowAfterMs, std::nullopt, &stop_);
    };
}

int Program::run()
{
    if (stop_.endsProgram()) {
        endIfAsked();
        return 0;
    }
    return exec();
}

bool Program::notify(QObject* receiver, QEvent* event)
{
    // Counts the handlers under way, so that the end comes once the outermost one (the one that ran the
    // batch, whose progress handled events inside it) is back.
    struct Depth {
        explicit Depth(int& depth)
            : depth_(depth)
        {
            ++depth_;
        }
        ~Depth() { --depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
        int& depth_;
    };
    bool handled = false;
    {
        const Depth inside(depth_);
        handled = QApplication::notify(receiver, event);
    }
    if (depth_ == 0 && stop_.endsProgram())
        endIfAsked();
    return handled;
}

void Program::endIfAsked()
{
    switch (stop_.why()) {
    case StopRequest::Why::None:
    case StopRequest::Why::Interrompre:
        return;
    case StopRequest::Why::SessionEnds:
        // The loop ends once this event is handled, and the program with it, its objects destroyed in order.
        QCoreApplication::exit(0);
        return;
    case StopRequest::Why::DisplayLost:
        // Nobody can see the window any more, and Qt ends the program at its next look at the connection,
        // through exit(), whose destructors then run under a live application and its threads (seen, rarely,
        // to end in an abort). The batch is over and its journal gone: the program ends here instead.
        std::fwrite(texts::kDisplayLostLine.data(), 1, texts::kDisplayLostLine.size(), stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace kalvisto
