// What a refresh of the folder list costs against what reading the folder costs at the least: N empty files
// in a temporary folder, then in one process
//   (a) the reference: a raw readdir of the names and a std::sort by bytes,
//   (b) kalvisto::readFolderFiles, (c) kalvisto::sortForDisplay,
//   (d) FolderListBox::refresh, which reads, sorts and fills the list,
//   (e) the first paint of a 392 x 640 folder list holding the N names,
//   (f) a scan of selectedAt over every position with every other row selected,
// and, as the naive way to fill a sorted list, one addItem per name into a sorted QListWidget for 10,000
// names. Prints medians and the ratio of (b) + (c) to (a); it never fails on a time.
//
//   bench_folder_list [N [rounds]]     (N defaults to 100,000 files, rounds to 5)
#include "bench/bench_support.h"
#include "tests/support/temp_folder.h"
#include "ui/shown_text.h"
#include "ui/working_folder.h"

#include <QApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kalvisto::bench::median;
using kalvisto::bench::medianOf;
using kalvisto::bench::millisecondsOf;

std::vector<std::string> rawReadAndSort(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* const stream = opendir(folder.c_str());
    if (stream == nullptr)
        return names;
    while (const dirent* entry = readdir(stream)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    closedir(stream);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    // A benchmark is no test: it sets its own platform when nobody chose one, so that it runs anywhere.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const unsigned count = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    const kalvisto::testing::TempFolder folder;
    const std::vector<std::string> names = kalvisto::bench::sampleNames(count);
    for (const auto& name : names) {
        const int file = ::open(folder.at(name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (file < 0) {
            std::fprintf(stderr, "cannot create %s\n", name.c_str());
            return 1;
        }
        ::close(file);
    }
    std::printf("folder list, %u files, median of %d rounds\n", count, rounds);

    std::size_t seen = 0;
    const double reference = medianOf(rounds, [&] { seen = rawReadAndSort(folder.path()).size(); });
    std::printf("(a) readdir + sort by bytes:        %9.1f ms  (%zu names)\n", reference, seen);

    std::vector<std::string> listed;
    const double reading = medianOf(rounds, [&] { listed = kalvisto::readFolderFiles(folder.path()); });
    std::printf("(b) readFolderFiles:                %9.1f ms  (%zu names)\n", reading, listed.size());

    const double sorting = medianOf(rounds, [&] {
        std::vector<std::string> copy = listed;
        kalvisto::sortForDisplay(copy);
    });
    std::printf("(c) sortForDisplay, locale %-8s %9.1f ms\n", qPrintable(QLocale().name() + QLatin1Char(':')),
        sorting);
    std::printf("    (b) + (c) / (a):                %9.2f\n", (reading + sorting) / reference);
    // The C locale compares without ICU; a locale with a collation of its own shows the ICU cost.
    for (const char* name : { "fr_FR", "en_US" }) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        const double localized = medianOf(rounds, [&] {
            std::vector<std::string> copy = listed;
            kalvisto::sortForDisplay(copy);
        });
        std::printf("    sortForDisplay, locale %s:    %9.1f ms  ((b) + it) / (a): %.2f\n", name, localized,
            (reading + localized) / reference);
    }
    QLocale::setDefault(QLocale::system());

    std::vector<double> refreshes;
    std::vector<double> paints;
    std::vector<double> scans;
    for (int round = 0; round < rounds; ++round) {
        kalvisto::FolderListBox box;
        box.resize(392, 640);
        box.setListedFolder(kalvisto::FolderListBox::kPlaceholder);
        box.setListedFolder(folder.path());
        refreshes.push_back(millisecondsOf([&] { box.refresh(); }));
        paints.push_back(millisecondsOf([&] { (void)box.grab(); }));

        QItemSelection everyOther;
        for (int row = 0; row < static_cast<int>(box.count()); row += 2)
            everyOther.select(box.model()->index(row, 0), box.model()->index(row, 0));
        box.selectionModel()->select(everyOther, QItemSelectionModel::Select);
        std::size_t selected = 0;
        scans.push_back(millisecondsOf([&] {
            for (std::size_t position = 0; position < box.count(); ++position)
                selected += box.selectedAt(position) ? 1 : 0;
        }));
        if (selected != (box.count() + 1) / 2)
            std::fprintf(stderr, "the scan found %zu selected rows\n", selected);
    }
    const double refresh = median(refreshes);
    std::printf("(d) FolderListBox::refresh:         %9.1f ms  (%.2f x (a))\n", refresh, refresh / reference);
    std::printf("(e) first paint 392 x 640:          %9.1f ms\n", median(paints));
    std::printf("(f) selectedAt scan, %u ranges: %9.1f ms\n", (count + 1) / 2, median(scans));

    const unsigned naiveCount = std::min(count, 10000u);
    const double naive = millisecondsOf([&] {
        QListWidget widget;
        widget.setSortingEnabled(true);
        for (unsigned i = 0; i < naiveCount; ++i)
            widget.addItem(kalvisto::shownText(listed[i]));
    });
    std::printf("naive: %u addItem into a sorted QListWidget: %.1f ms (%.1f us a name)\n", naiveCount, naive,
        1000.0 * naive / naiveCount);
    return 0;
}
