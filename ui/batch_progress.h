// The progress of a long batch: a window-modal dialog that appears only when a batch runs long enough to be
// noticed, and whose button "Interrompre" stops phase one before its next entry. The engine then finishes the
// entries already attempted, so an interrupted batch leaves no file under its temporary name. A sort of the
// source that reads the pictures' dates reports to the same dialog; "Interrompre" stops it before the list
// changes. A lost display stops phase one the same way, and so does the program's stop (a signal that ends
// the session): the dialog reads it at each report and marks a batch as running for its own life.
#pragma once

#include "commands/source_order.h"
#include "engine/batch_rename.h"
#include "engine/stop_request.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QProgressDialog;
class QString;
class QWidget;

namespace kalvisto {

class BatchProgressDialog final : public BatchProgress, public SortProgress {
public:
    // A batch that ends sooner than this never shows the dialog.
    static constexpr int kShowAfterMs = 500;

    // stopAfter, for tests: phase one stops once that many entries are attempted, as if "Interrompre" had
    // been pressed then; the engine reports every entry to make it exact. stop is the program's; without it
    // the dialog has one of its own, which only its button and a lost display set.
    explicit BatchProgressDialog(QWidget* window, int showAfterMs = kShowAfterMs,
        std::optional<std::uint64_t> stopAfter = {}, StopRequest* stop = nullptr);
    ~BatchProgressDialog() override;
    BatchProgressDialog(const BatchProgressDialog&) = delete;
    BatchProgressDialog& operator=(const BatchProgressDialog&) = delete;

    [[nodiscard]] bool carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t total) override;
    [[nodiscard]] std::uint64_t reportEvery() const override;
    // A sort, which counts the files it has read; stopAfter counts them too.
    [[nodiscard]] bool carryOn(std::uint64_t done, std::uint64_t total) override;
    [[nodiscard]] std::uint64_t filesPerReport() const override;

    // Whether the user stopped phase one, or the sort.
    [[nodiscard]] bool interrupted() const { return interrupted_; }

private:
    void makeDialog(const QString& label);

    [[nodiscard]] bool stopAsked();

    QWidget* window_;
    int showAfterMs_;
    std::optional<std::uint64_t> stopAfter_;
    std::unique_ptr<QProgressDialog> dialog_;
    BatchPhase phase_ = BatchPhase::One;
    bool interrupted_ = false;
    bool displayLost_ = false;
    StopRequest ownStop_;
    StopRequest& stop_;
    StopRequest::Running running_;
};

// Makes the progress of one batch, modal to window. Tests make theirs to show the dialog at once or to stop
// batches at a chosen entry; the program's own is a BatchProgressDialog with its defaults.
using BatchProgressFactory = std::function<std::unique_ptr<BatchProgressDialog>(QWidget* window)>;

} // namespace kalvisto
