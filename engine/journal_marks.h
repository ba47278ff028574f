// The marks of a batch's files (engine/journal_format.h), taken before the first rename. An lstat per entry
// is the costliest part of a journal on a large batch, and it needs nothing but the entries' paths: it runs
// on threads of its own while the caller makes the batch's look, which needs nothing of it.
#pragma once

#include "engine/journal_format.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kalvisto {

class Batch;

class BackgroundMarks {
public:
    // Reads the current paths of batch's entries, here on the caller's thread (a batch's entries are made one
    // at a time, by a single thread), then starts taking their files' marks on threads of their own.
    explicit BackgroundMarks(const Batch& batch);
    // Stops the threads and waits for them, marks taken or not.
    ~BackgroundMarks();
    BackgroundMarks(const BackgroundMarks&) = delete;
    BackgroundMarks& operator=(const BackgroundMarks&) = delete;

    // The marks, one per entry, as each file was when its turn came: takes its share of those not taken yet,
    // waits for the threads, then tells which folders keep identities. Once only.
    [[nodiscard]] std::vector<EntryMarks> take();

private:
    [[nodiscard]] std::string_view pathAt(std::size_t index) const;
    // Takes the marks of chunks of entries until none is left.
    void work();

    std::string paths_; // the entries' current paths, one after the other
    std::vector<std::size_t> ends_; // where each path ends in paths_
    std::vector<EntryMarks> marks_;
    std::atomic<std::size_t> nextChunk_ { 0 };
    std::atomic<bool> stop_ { false };
    std::vector<std::thread> threads_;
};

// What tells each entry's file across a crash and a remount, as it is now: one lstat per entry, and a look at
// the facts of each folder the files lie in.
[[nodiscard]] std::vector<EntryMarks> marksOf(const Batch& batch);

} // namespace kalvisto
