// The progress of a long batch: a window-modal dialog that appears only when a batch runs long enough to be
// noticed, and whose button "Interrompre" stops phase one. The engine then gives every file it had moved
// its name back, so an interrupted batch leaves the folder as it found it.
#pragma once

#include "engine/batch_rename.h"

#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

namespace kalvisto {

class BatchProgressDialog final : public BatchProgress {
public:
    // A batch that ends sooner than this never shows the dialog.
    static constexpr int kShowAfterMs = 500;

    explicit BatchProgressDialog(QWidget* window, int showAfterMs = kShowAfterMs);
    ~BatchProgressDialog() override;
    BatchProgressDialog(const BatchProgressDialog&) = delete;
    BatchProgressDialog& operator=(const BatchProgressDialog&) = delete;

    [[nodiscard]] bool carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t total) override;

    // Whether the user stopped phase one, after how many entries, of how many in the batch.
    [[nodiscard]] bool interrupted() const { return interrupted_; }
    [[nodiscard]] std::uint64_t stoppedAfter() const { return stoppedAfter_; }
    [[nodiscard]] std::uint64_t batchSize() const { return batchSize_; }

private:
    QWidget* window_;
    int showAfterMs_;
    std::unique_ptr<QProgressDialog> dialog_;
    BatchPhase phase_ = BatchPhase::One;
    std::uint64_t batchSize_ = 0;
    std::uint64_t stoppedAfter_ = 0;
    bool interrupted_ = false;
};

} // namespace kalvisto
