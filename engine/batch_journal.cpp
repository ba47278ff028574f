// The journalled run of a batch.
#include "engine/batch_journal.h"

#include "engine/batch_plan.h"
#include "engine/file_system.h"

#include <future>
#include <optional>
#include <string>
#include <system_error>

namespace kalvisto {

namespace {

// Between the batch and the caller's progress: keeps the journal told.
class JournalledProgress final : public BatchProgress {
public:
    JournalledProgress(BatchProgress& inner, JournalFile& journal)
        : inner_(inner)
        , journal_(journal)
    {
    }

    bool carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t total) override
    {
        return inner_.carryOn(phase, done, total);
    }

    [[nodiscard]] std::uint64_t reportEvery() const override { return inner_.reportEvery(); }

    void phaseOneOver(std::uint64_t reached, std::uint64_t kept, const EntryRuns& moved) override
    {
        // A record that could not be added is no harm: the recovery finds each file by its marks.
        (void)journal_.append(encodeJournalPhaseOneOver(reached, kept, moved));
        inner_.phaseOneOver(reached, kept, moved);
    }

private:
    BatchProgress& inner_;
    JournalFile& journal_;
};

} // namespace

BatchRun runJournalledBatch(const Batch& batch, MessageLog& log, BatchProgress& progress,
    EntryOutcomes outcomes, const JournalTitle& title)
{
    const auto [phaseOne, phaseTwo] = failureBlocksOf(title.command);
    if (batch.size() == 0)
        return runBatch(batch, log, phaseOne, phaseTwo, progress, outcomes);
    const std::string folder = journalFolder();
    std::optional<JournalFile> journal;
    std::optional<BatchPlan> plan;
    if (!folder.empty()) {
        // The look and the journal both come before the first rename, and neither needs the other: the
        // marks, an lstat per entry, are taken on threads of their own while this one makes the look.
        BackgroundMarks marks(batch);
        // The entries' record, the journal's largest part, is written on a thread of its own too.
        std::future<std::string> start;
        try {
            start = std::async(
                std::launch::async, [&title, &batch] { return encodeJournalStart(title, batch); });
        } catch (const std::system_error&) {
            // No thread to be had: written here after the look.
        }
        plan = lookAhead(batch);
        std::string bytes = start.valid() ? start.get() : encodeJournalStart(title, batch);
        appendJournalMarks(bytes, marks.take(), fileClockNow());
        journal = JournalFile::create(folder, bytes);
    }
    if (!journal) {
        // Without a journal a cut batch would leave its files under temporary names that nothing at the next
        // start knows of: better not to start, and say why, so that the user can make room and press again.
        log.appendLine(std::string(kNoJournalLine) + folder);
        BatchRun run;
        run.total = batch.size();
        run.interrupted = true;
        run.notStarted = true;
        if (outcomes == EntryOutcomes::Keep)
            run.completed.assign(batch.size(), false);
        return run;
    }
    JournalledProgress journalled(progress, *journal);
    BatchRun run = runBatch(batch, *plan, log, phaseOne, phaseTwo, journalled, outcomes);
    if (run.stranded == 0) {
        journal->finish();
    } else {
        log.appendLine(kJournalKeptLine);
        journal->close();
    }
    return run;
}

} // namespace kalvisto
