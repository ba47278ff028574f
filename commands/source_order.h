// The context menu of the source list: the whole source ordered by the date each picture was taken, by the
// folder list's own order, or last first. Each changes the source list only, never a file, and leaves no
// entry selected.
#pragma once

#include "commands/source_list.h"
#include "photo_date/photo_date.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalvisto {

// How a sort that reads files tells its progress and learns that the user wants it stopped.
class SortProgress {
public:
    virtual ~SortProgress() = default;
    // Called before the first file is read, then each time about filesPerReport() more files are read (every
    // filesPerReport() files exactly when one thread reads them), and once all are read, always on the
    // thread that called the sort. Returning false stops the sort, which then leaves the source as it was.
    [[nodiscard]] virtual bool carryOn(std::uint64_t done, std::uint64_t total) = 0;
    [[nodiscard]] virtual std::uint64_t filesPerReport() const { return 64; }
};

enum class SortOutcome { Sorted, Interrupted };

// When an entry's picture was taken, as the date sort read it: from the picture itself, or, where it tells
// none, its file's modification time.
struct TakenMoment {
    PhotoDate moment;
    bool fromFileTime = false;
};
// By name; a name whose file was not found has none.
using TakenMoments = std::unordered_map<std::string, TakenMoment>;

// "Trier par date de prise de vue": the entries ordered by the moment their file in folder was taken; an
// entry whose file gives no date takes its file's modification time instead, and one whose file cannot be
// found at all goes after the others. Entries of equal moments keep their order. progress may be null.
// The files are read by threads threads (0: one per core of the machine, one for a short source); the order
// is the same whatever their number. Given moments, the sort leaves there the moment of each name it read.
[[nodiscard]] SortOutcome sortByDateTaken(NameList& source, std::string_view folder, SortProgress* progress,
    unsigned threads = 0, TakenMoments* moments = nullptr);

// "Trier par nom": the entries in the order sortNames gives a vector of names (the folder list's order,
// which belongs to the window).
void sortByName(NameList& source, const std::function<void(std::vector<std::string>&)>& sortNames);

// "Inverser l'ordre": the entries last first.
void reverseOrder(NameList& source);

} // namespace kalvisto
