// What a long failed batch costs the message log: failure lines written through kalvisto::MessageLogView
// (gathered, then handed to the text box in one step) against one QPlainTextEdit::appendPlainText per line,
// the obvious way, in the same process, each into a shown text box set up like the window's logs and
// painted once at the end. The reference runs at 60,000 lines only: at 600,000 it takes minutes.
// Prints times and ratios; it never fails on a time.
//
//   bench_message_log [lines]     (the small count, 60,000 by default; the large one is ten times that)
#include "bench/bench_support.h"
#include "ui/message_log_view.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using kalvisto::bench::Clock;
using kalvisto::bench::secondsSince;

// A shown read-only box the size of MemoRenommeMessages, wrapping at word boundaries.
std::unique_ptr<QPlainTextEdit> logBox()
{
    auto box = std::make_unique<QPlainTextEdit>();
    box->setReadOnly(true);
    box->setUndoRedoEnabled(false);
    box->setWordWrapMode(QTextOption::WordWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->resize(744, 312);
    box->show();
    const auto start = Clock::now();
    while (!(box->windowHandle() && box->windowHandle()->isExposed()) && secondsSince(start) < 5)
        QApplication::processEvents();
    return box;
}

// The three lines of failure block number, as a renaming of a missing series writes them.
template <typename Append> void failureBlock(unsigned number, std::string& line, Append&& append)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06u", number);
    append("*** Erreur: le fichier n'a pas pu être renommé. ");
    line.assign("    Ancien nom    = /home/orlem/Images/vacances/thumbs_no-").append(digits).append(".jpg");
    append(line);
    line.assign("    Nom temporaire= /home/orlem/Images/vacances/no-").append(digits).append("_tn.jpg.temp");
    append(line);
}

// emptyFirst: as a command that empties its log; otherwise the lines follow those already there, as the
// undo of a numbering writes them.
double throughMessageLogView(unsigned lines, bool emptyFirst)
{
    const auto box = logBox();
    kalvisto::MessageLogView log(*box);
    if (!emptyFirst) {
        std::string line;
        for (unsigned written = 0, block = 0; written < lines; written += 3, ++block)
            failureBlock(block, line, [&log](const std::string& text) { log.appendLine(text); });
        log.flush();
        QApplication::processEvents();
    }
    const int before = box->blockCount() - 1;
    const auto start = Clock::now();
    if (emptyFirst)
        log.empty();
    std::string line;
    for (unsigned written = 0, block = 0; written < lines; written += 3, ++block)
        failureBlock(block, line, [&log](const std::string& text) { log.appendLine(text); });
    log.flush();
    QApplication::processEvents();
    box->repaint();
    const double seconds = secondsSince(start);
    if (box->blockCount() - 1 - before < static_cast<int>(lines))
        std::fprintf(stderr, "the log got %d lines, not %u\n", box->blockCount() - 1 - before, lines);
    return seconds;
}

double onePerLine(unsigned lines)
{
    const auto box = logBox();
    const auto start = Clock::now();
    box->clear();
    std::string line;
    for (unsigned written = 0, block = 0; written < lines; written += 3, ++block)
        failureBlock(block, line, [&box](const std::string& text) {
            box->appendPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        });
    QApplication::processEvents();
    box->repaint();
    return secondsSince(start);
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const unsigned small = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 60000;
    const unsigned large = small * 10;

    const double reference = onePerLine(small);
    const double oursSmall = throughMessageLogView(small, true);
    const double oursLarge = throughMessageLogView(large, true);
    const double oursAfter = throughMessageLogView(large, false);

    std::printf("message log, failure lines into a shown text box\n");
    std::printf("  appendPlainText per line  %8u lines  %8.3f s  %6.2f us/line\n", small, reference,
        reference / small * 1e6);
    std::printf("  MessageLogView            %8u lines  %8.3f s  %6.2f us/line  ratio to reference %.3f\n",
        small, oursSmall, oursSmall / small * 1e6, oursSmall / reference);
    std::printf("  MessageLogView            %8u lines  %8.3f s  %6.2f us/line  ratio to reference at %u "
                "lines %.3f\n",
        large, oursLarge, oursLarge / large * 1e6, small, oursLarge / reference);
    std::printf("  MessageLogView, appended  %8u lines  %8.3f s  %6.2f us/line  (after as many lines already "
                "there)\n",
        large, oursAfter, oursAfter / large * 1e6);
    return 0;
}
