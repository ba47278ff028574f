// The program's one stop and its one end. SIGTERM (a logout, a shutdown), SIGHUP (the terminal or the session
// gone) and SIGINT (Ctrl+C) received while a batch runs ask the program's stop, which its progress reads as
// "Interrompre": phase one stops, phase two finishes or gives back what was attempted. Outside a batch they
// end the program at once, as they always did. A display lost during a batch asks the same stop.
//
// On Windows the session's end (WM_QUERYENDSESSION during a batch) asks the same stop as SIGTERM.
//
// Either way the program ends in one place: once the handler that ran the batch is back, before Qt handles
// another event. After a signal the event loop ends and the program with status 0; after a lost display the
// program says why on its standard error and ends at once with status 1, the status Qt's X11 platform gives
// a broken connection, without going back to Qt, which would end it from within its event handling. Where Qt
// itself ends the program in the middle of a batch (it met the broken connection first), the journal left on
// disk is what the next start recovers.
#pragma once

#include "engine/stop_request.h"
#include "ui/batch_progress.h"

#include <QApplication>

#include <memory>

class QAbstractNativeEventFilter;

namespace kalvisto {

class Program final : public QApplication {
public:
    // Installs the handlers of the signals that end a session.
    Program(int& argc, char** argv);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    [[nodiscard]] StopRequest& stop() { return stop_; }
    // The progress of the window's batches, which the program's stop reaches.
    [[nodiscard]] BatchProgressFactory batchProgress();

    // The event loop, unless the session ended before it began (during the start's recovery).
    [[nodiscard]] int run();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Ends the program if its stop asks for that: the one place it is ended from.
    void endIfAsked();

    StopRequest stop_;
    int depth_ = 0;
    // Where the session's end reaches the program on Windows; none elsewhere.
    std::unique_ptr<QAbstractNativeEventFilter> sessionEnd_;
};

} // namespace kalvisto
