// The marks of a batch's files (engine/journal_format.h), taken before the first rename. An lstat per entry
// is the costliest part of a journal on a large batch, and it needs nothing but the entries' paths: it runs
// on threads of its own while the caller makes the batch's look, which needs nothing of it.
#pragma once

#include "engine/journal_format.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kalvisto {

class Batch;

class BackgroundMarks {
public:
    // Starts taking the marks of the files of batch, which must outlive this object, on threads of their own.
    explicit BackgroundMarks(const Batch& batch);
    // Stops the threads and waits for them, marks taken or not.
    ~BackgroundMarks();
    BackgroundMarks(const BackgroundMarks&) = delete;
    BackgroundMarks& operator=(const BackgroundMarks&) = delete;

    // The marks, one per entry, as each file was when its turn came: takes its share of those not taken yet
    // on the caller's thread, and waits for the threads. Once only. What a thread threw (memory run out) is
    // thrown here.
    [[nodiscard]] std::vector<EntryMarks> take();

private:
    // Takes the marks of chunks of entries until none is left; on a thread, keeps what it threw for take().
    void work();
    void takeChunks();

    const Batch& batch_;
    std::vector<EntryMarks> marks_;
    std::atomic<std::size_t> nextChunk_ { 0 };
    std::atomic<bool> stop_ { false };
    std::vector<std::thread> threads_;
    std::mutex thrownLock_;
    std::exception_ptr thrown_;
};

// What tells each entry's file across a crash and a remount, as it is now: one lstat per entry, and a look at
// the facts of each folder the files lie in.
[[nodiscard]] std::vector<EntryMarks> marksOf(const Batch& batch);

} // namespace kalvisto
