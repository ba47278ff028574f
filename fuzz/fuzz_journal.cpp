// Fuzzes the reading of a batch journal with any bytes, as the start reads a journal it finds: a content or
// nothing, never a crash, a leak or more memory than the bytes could describe. A content read is one the
// recovery can act on: its phase record within its entries, marks one per entry or none, and written again
// it reads back the same.
#include "engine/journal_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool sameEntries(const kalvisto::JournalContent& one, const kalvisto::JournalContent& other)
{
    if (one.entries.size() != other.entries.size())
        return false;
    for (std::size_t index = 0; index < one.entries.size(); ++index) {
        const auto& a = one.entries[index];
        const auto& b = other.entries[index];
        if (a.current != b.current || a.temporary != b.temporary || a.final != b.final)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<kalvisto::JournalContent> content = kalvisto::decodeJournal(bytes);
    if (!content)
        return 0;
    const std::size_t total = content->entries.size();
    require(content->marks.empty() || content->marks.size() == total, "one mark per entry");
    require(
        content->reached <= total && content->kept <= content->reached, "phase record within the entries");
    require(!content->phaseOneOver || content->moved.size() == total, "moved flags per entry");
    (void)kalvisto::entriesInTitledFolder(*content);

    const std::string again = kalvisto::encodeJournalStart(
        content->title, kalvisto::EntryListBatch(content->entries), content->marks, content->startedAt);
    const std::optional<kalvisto::JournalContent> reread = kalvisto::decodeJournal(again);
    require(reread.has_value(), "a content written again reads back");
    require(reread->title.command == content->title.command && reread->title.folder == content->title.folder
            && reread->title.description == content->title.description,
        "the title reads back");
    require(sameEntries(*reread, *content), "the entries read back");
    require(reread->marks == content->marks, "the marks read back");
    require(content->marks.empty() || reread->startedAt == content->startedAt, "the start time reads back");
    return 0;
}
