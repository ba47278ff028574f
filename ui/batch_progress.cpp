// The progress dialog of a long batch.
#include "ui/batch_progress.h"

#include "ui/texts.h"

#include <QProgressDialog>
#include <QString>

namespace kalvisto {

namespace {

// Each phase fills half of the bar. The steps are fine enough that every report of the engine moves the
// bar: the dialog only looks at its button when its value changes.
constexpr int kStepsPerPhase = 1'000'000;

int barValue(BatchPhase phase, std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t part = total == 0 ? 0 : done * kStepsPerPhase / total;
    return static_cast<int>(part) + (phase == BatchPhase::Two ? kStepsPerPhase : 0);
}

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

BatchProgressDialog::BatchProgressDialog(QWidget* window, int showAfterMs)
    : window_(window)
    , showAfterMs_(showAfterMs)
{
}

BatchProgressDialog::~BatchProgressDialog() = default;

bool BatchProgressDialog::carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t total)
{
    if (!dialog_) {
        // Made at the first report, which starts the dialog's clock: it shows itself once the batch has
        // run for showAfterMs_ and is not about to end.
        batchSize_ = total;
        dialog_ = std::make_unique<QProgressDialog>(
            qs(texts::kProgressPhaseOne), qs(texts::kProgressInterrupt), 0, 2 * kStepsPerPhase, window_);
        dialog_->setWindowTitle(qs(texts::kWindowCaption));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(showAfterMs_);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setValue(0);
    }
    if (phase == BatchPhase::Two && phase_ == BatchPhase::One) {
        // What follows phase one, the final names or the names given back after a stop, must run to its
        // end: stopping it would leave files under their temporary names, so it offers no button.
        phase_ = BatchPhase::Two;
        dialog_->setLabelText(qs(interrupted_ ? texts::kProgressRestoring : texts::kProgressPhaseTwo));
        dialog_->setCancelButtonText(QString());
    }
    // Once shown, a window-modal dialog handles the pending events here, which is when a click on
    // "Interrompre" arrives.
    dialog_->setValue(barValue(phase, done, total));
    if (phase == BatchPhase::One && dialog_->wasCanceled()) {
        interrupted_ = true;
        stoppedAfter_ = done;
        return false;
    }
    return true;
}

} // namespace kalvisto
