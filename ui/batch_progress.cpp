// The progress dialog of a long batch.
#include "ui/batch_progress.h"

#include "ui/shown_text.h"
#include "ui/texts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QString>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <functional>

namespace kalvisto {

namespace {

// Each phase fills half of the bar. The steps are fine enough that every report of the engine moves the
// bar: the dialog only looks at its button when its value changes.
constexpr int kStepsPerPhase = 1'000'000;

// Whether the connection to the X11 display is broken (the X server ended, the session's display went away).
// Qt's X11 platform tells nobody: the next time it handles events on a broken connection it ends the program
// with exit(1), which in the middle of a batch would leave files under their temporary names. Looked at
// before the dialog handles events, it lets the batch end as after "Interrompre" instead. Other platforms
// have no such connection.
bool displayLost()
{
#if QT_CONFIG(xcb)
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection() && xcb_connection_has_error(x11->connection()) != 0;
#else
    return false;
#endif
}

int barValue(BatchPhase phase, std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t part = total == 0 ? 0 : done * kStepsPerPhase / total;
    return static_cast<int>(part) + (phase == BatchPhase::Two ? kStepsPerPhase : 0);
}

// While the batch runs, the dialog handles the window's pending events at each report: it must stay up, and
// so keep the window out of reach, until the batch has ended. Left to itself, Escape or the close box would
// hide it, and the window would then take clicks in the middle of a batch, one of which could change the
// very list or command the batch is reading. While phase one runs, both ask for the stop like the button;
// afterwards they do nothing.
class BatchDialog final : public QProgressDialog {
public:
    BatchDialog(const QString& label, const QString& button, int maximum, QWidget* parent,
        std::function<bool()> stoppable)
        : QProgressDialog(label, button, 0, maximum, parent)
        , stoppable_(std::move(stoppable))
    {
    }

    void reject() override
    {
        if (stoppable_())
            cancel();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (stoppable_())
            QProgressDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
    std::function<bool()> stoppable_;
};

} // namespace

BatchProgressDialog::BatchProgressDialog(
    QWidget* window, int showAfterMs, std::optional<std::uint64_t> stopAfter, StopRequest* stop)
    : window_(window)
    , showAfterMs_(showAfterMs)
    , stopAfter_(stopAfter)
    , stop_(stop ? *stop : ownStop_)
    , running_(stop_)
{
}

BatchProgressDialog::~BatchProgressDialog() = default;

bool BatchProgressDialog::stopAsked()
{
    if (dialog_ && dialog_->wasCanceled())
        stop_.request(StopRequest::Why::Interrompre);
    return stop_.requested();
}

std::uint64_t BatchProgressDialog::reportEvery() const
{
    return stopAfter_ ? 1 : kProgressStep;
}

std::uint64_t BatchProgressDialog::filesPerReport() const
{
    // Reading a file's date costs tens of microseconds, a rename ten: the dialog hears from a sort about as
    // often as from a batch.
    return stopAfter_ ? 1 : 256;
}

void BatchProgressDialog::makeDialog(const QString& label)
{
    // Made at the first report, which starts the dialog's clock: it shows itself once the work has run for
    // showAfterMs_ and is not about to end.
    dialog_ = std::make_unique<BatchDialog>(label, shownText(texts::kProgressInterrupt), 2 * kStepsPerPhase,
        window_, [this] { return phase_ == BatchPhase::One && !interrupted_; });
    dialog_->setWindowTitle(shownText(texts::kWindowCaption));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(showAfterMs_);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
}

bool BatchProgressDialog::carryOn(std::uint64_t done, std::uint64_t total)
{
    // A sort has one stage, which can always be stopped: it fills the whole bar.
    const QString label = shownText(texts::sortProgressLabel(done, total));
    if (!dialog_)
        makeDialog(label);
    if (stopAfter_ && done >= *stopAfter_)
        dialog_->cancel();
    dialog_->setLabelText(label);
    const std::uint64_t part = total == 0 ? 0 : done * 2 * kStepsPerPhase / total;
    dialog_->setValue(static_cast<int>(part));
    if (stopAsked()) {
        interrupted_ = true;
        return false;
    }
    return true;
}

bool BatchProgressDialog::carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t total)
{
    const bool phaseTwo = phase == BatchPhase::Two;
    // With the display gone the dialog is never touched again: phase one stops as the button would stop it,
    // the rest of the batch runs unseen, and the program ends once the batch is over (app/, which owns the
    // stop).
    if (displayLost_ || displayLost()) {
        displayLost_ = true;
        stop_.request(StopRequest::Why::DisplayLost);
        if (!phaseTwo)
            interrupted_ = true;
        return phaseTwo;
    }
    if (!dialog_)
        makeDialog(shownText(texts::progressLabel(phaseTwo, done, total)));
    if (phaseTwo && phase_ == BatchPhase::One) {
        // Phase two must run to its end: stopping it would leave files under their temporary names, so it
        // offers no button.
        phase_ = BatchPhase::Two;
        dialog_->setCancelButtonText(QString());
    }
    if (stopAfter_ && !phaseTwo && done >= *stopAfter_)
        dialog_->cancel();
    dialog_->setLabelText(shownText(texts::progressLabel(phaseTwo, done, total)));
    // Once shown, a window-modal dialog handles the pending events here, which is when a click on
    // "Interrompre" arrives.
    dialog_->setValue(barValue(phase, done, total));
    // A signal that ends the session stops the batch as the button does.
    if (!phaseTwo && stopAsked()) {
        interrupted_ = true;
        return false;
    }
    return true;
}

} // namespace kalvisto
