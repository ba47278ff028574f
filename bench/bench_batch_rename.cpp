// How much the engine adds to the renames themselves: a two-phase pattern renaming of N files through
// kalvisto::executePatternRenaming, against a plain C loop of renameat2(RENAME_NOREPLACE) over the same
// files in the same folder, in the same process. Prints both times and their ratio; it fails only when a
// rename fails, never on a time.
//
//   bench_batch_rename [N [rounds]]     (N defaults to 10,000 files, rounds to 5)
#include "bench/bench_support.h"
#include "commands/pattern_renaming.h"
#include "engine/batch_rename.h"
#include "engine/names.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

using kalvisto::bench::median;
using kalvisto::bench::millisecondsOf;

kalvisto::TCmdRen command(
    const std::string& folder, const char* from, const char* to, unsigned count, int digits)
{
    const auto nbChi = static_cast<std::uint8_t>(digits);
    return { folder, { from, 0, count - 1, nbChi, ".jpg" }, { to, 0, nbChi, ".jpg" } };
}

std::uint64_t engineTwoPhase(
    const std::string& folder, const char* from, const char* to, unsigned count, int digits)
{
    kalvisto::LineLog log;
    const kalvisto::BatchRun run
        = kalvisto::executePatternRenaming(command(folder, from, to, count, digits), log);
    return log.lines.size() / 3 + (run.total - run.kept);
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned count = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (count == 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_batch_rename [files [rounds]]\n");
        return 2;
    }
    const int digits = std::max(6, static_cast<int>(std::to_string(count - 1).size()));

    const kalvisto::testing::TempFolder folder;
    const kalvisto::NamePattern first { "a-", static_cast<std::uint8_t>(digits), ".jpg" };
    for (unsigned i = 0; i < count; ++i)
        folder.write(kalvisto::numberedName(first, i));

    // Each round moves the files from a- to b- and back, once by each contender.
    const auto from = [](int turn) { return turn == 0 ? "a-" : "b-"; };
    const auto to = [](int turn) { return turn == 0 ? "b-" : "a-"; };
    std::uint64_t failures = 0;
    const kalvisto::bench::Turns turns = kalvisto::bench::takeTurns(
        rounds,
        [&](int turn) {
            return millisecondsOf(
                [&] { failures += engineTwoPhase(folder.path(), from(turn), to(turn), count, digits); });
        },
        [&](int turn) {
            return millisecondsOf([&] {
                failures += kalvisto::bench::rawTwoPhase(folder.path(), from(turn), to(turn), count, digits);
            });
        });

    // The engine's own share, without the kernel: building every entry of both phases.
    const auto cmd = command(folder.path(), "a-", "b-", count, digits);
    const kalvisto::PatternBatch batch(cmd);
    kalvisto::BatchEntry entry;
    std::size_t characters = 0;
    const double building = millisecondsOf([&] {
        for (int phase = 0; phase < 2; ++phase) {
            for (std::uint64_t index = 0; index < batch.size(); ++index) {
                batch.entryAt(index, entry);
                characters += entry.final.size();
            }
        }
    }) / 1000;

    const double engineTime = median(turns.contender) / 1000;
    const double rawTime = median(turns.reference) / 1000;
    std::printf("files                   %u (two phases, %d rounds, medians)\n", count, rounds);
    std::printf(
        "raw renameat2 loop      %.3f s  (%.2f us a rename)\n", rawTime, rawTime / (2.0 * count) * 1e6);
    std::printf(
        "executePatternRenaming  %.3f s  (%.2f us a rename)\n", engineTime, engineTime / (2.0 * count) * 1e6);
    std::printf("ratio engine / raw      %.3f\n", engineTime / rawTime);
    std::printf("entry building alone    %.1f ns an entry (%zu characters)\n", building / (2.0 * count) * 1e9,
        characters);
    if (failures != 0) {
        std::printf("FAILED: %llu renames failed\n", static_cast<unsigned long long>(failures));
        return 1;
    }
    return 0;
}
