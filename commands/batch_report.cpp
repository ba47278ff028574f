// The lines after a batch, in French, singular up to 1 as French counts.
#include "batch_report.h"

namespace kalvisto {

namespace {

std::string counted(std::uint64_t count, const char* one, const char* several)
{
    return std::to_string(count) + (count < 2 ? one : several);
}

} // namespace

std::string interruptedLine(const BatchRun& run)
{
    return "*** Interrompu : " + counted(run.renamed, " fichier renommé", " fichiers renommés") + ", "
        + counted(run.givenBack, " rendu à son ancien nom", " rendus à leur ancien nom") + ", "
        + counted(run.total - run.reached, " non tenté", " non tentés") + " (sur " + std::to_string(run.total)
        + ").";
}

std::string quotedName(std::string_view name)
{
    return "« " + std::string(name) + " »";
}

} // namespace kalvisto
