// The bytes of a batch journal.
//
// A journal is a text line that names the format, then records, each as its length (4 bytes), its bytes
// and a checksum of both (8 bytes), so that a change of any byte, or a record cut short, shows. The first
// record holds the command and the entries, the second the marks of the entries' files; each later one tells
// that phase one is over, with what it moved. Paths are written as the part they share with a path already
// written (the same field of the entry before, or another field of the same entry) and the rest, and marks as
// their difference from the entry before, which keeps a batch of a hundred thousand files to a few megabytes.
#include "engine/journal_format.h"

#include <algorithm>

namespace kalvisto {

namespace {

constexpr std::string_view kMagic = "KALVISTO BATCH JOURNAL 1\n";
constexpr std::uint8_t kStartRecord = 1;
constexpr std::uint8_t kPhaseOneOverRecord = 2;
constexpr std::uint8_t kMarksRecord = 3;

constexpr std::uint8_t kExists = 1;
constexpr std::uint8_t kIdentityKept = 2;

std::uint64_t checksum(std::string_view bytes)
{
    // FNV-1a: each step is a bijection of the state, so any one changed byte changes the result.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

void putVarint(std::string& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void putFixed(std::string& out, std::uint64_t value, int bytes)
{
    for (int index = 0; index < bytes; ++index)
        out.push_back(static_cast<char>((value >> (8 * index)) & 0xff));
}

void putText(std::string& out, std::string_view text)
{
    putVarint(out, text.size());
    out.append(text);
}

std::size_t sharedPrefix(std::string_view one, std::string_view other)
{
    const std::size_t limit = std::min(one.size(), other.size());
    std::size_t shared = 0;
    while (shared < limit && one[shared] == other[shared])
        ++shared;
    return shared;
}

// A path as (which path it shares its start with, how much of it, the rest).
void putPath(std::string& out, std::string_view path, std::initializer_list<std::string_view> references)
{
    std::uint8_t best = 0;
    std::size_t bestShared = 0;
    std::uint8_t which = 0;
    for (const std::string_view reference : references) {
        const std::size_t shared = sharedPrefix(path, reference);
        if (shared > bestShared) {
            bestShared = shared;
            best = which;
        }
        ++which;
    }
    out.push_back(static_cast<char>(best));
    putVarint(out, bestShared);
    putText(out, path.substr(bestShared));
}

void putRecord(std::string& out, std::string_view payload)
{
    const std::size_t start = out.size();
    putFixed(out, payload.size(), 4);
    out.append(payload);
    putFixed(out, checksum(std::string_view(out).substr(start)), 8);
}

// Reads what the writers above wrote; every read fails, for good, once one has failed.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] bool atEnd() const { return position_ == bytes_.size(); }
    [[nodiscard]] std::size_t left() const { return bytes_.size() - position_; }

    std::uint64_t fixed(int count)
    {
        if (!ok_ || left() < static_cast<std::size_t>(count))
            return fail();
        std::uint64_t value = 0;
        for (int index = 0; index < count; ++index)
            value |= std::uint64_t { static_cast<unsigned char>(bytes_[position_++]) } << (8 * index);
        return value;
    }

    std::uint64_t varint()
    {
        std::uint64_t value = 0;
        for (int shift = 0; ok_; shift += 7) {
            if (atEnd() || shift > 63)
                return fail();
            const auto byte = static_cast<unsigned char>(bytes_[position_++]);
            value |= std::uint64_t { byte & 0x7fU } << shift;
            if ((byte & 0x80U) == 0)
                return value;
        }
        return 0;
    }

    std::string_view take(std::uint64_t count)
    {
        if (!ok_ || left() < count) {
            fail();
            return {};
        }
        const std::string_view part = bytes_.substr(position_, count);
        position_ += count;
        return part;
    }

    std::string_view text() { return take(varint()); }

    void path(std::string& out, std::initializer_list<const std::string*> references)
    {
        const std::uint64_t which = fixed(1);
        const std::uint64_t shared = varint();
        const std::string_view rest = text();
        if (!ok_ || which >= references.size()) {
            fail();
            return;
        }
        const std::string& reference = **(references.begin() + which);
        if (shared > reference.size()) {
            fail();
            return;
        }
        out.assign(reference, 0, shared);
        out.append(rest);
    }

    std::uint64_t fail()
    {
        ok_ = false;
        return 0;
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

bool decodeStart(std::string_view payload, JournalContent& content)
{
    Reader reader(payload);
    if (reader.fixed(1) != kStartRecord)
        return false;
    const std::uint64_t command = reader.fixed(1);
    if (command < 1 || command > 3)
        return false;
    content.title.command = static_cast<CommandKind>(command);
    content.title.folder = reader.text();
    content.title.description = reader.text();
    const std::uint64_t count = reader.varint();
    // Each entry takes at least 9 bytes: a damaged count must not reserve more than the record could hold.
    if (!reader.ok() || count > reader.left() / 9)
        return false;
    content.entries.resize(count);
    const std::string none;
    for (std::uint64_t index = 0; index < count && reader.ok(); ++index) {
        BatchEntry& entry = content.entries[index];
        const BatchEntry* previous = index == 0 ? nullptr : &content.entries[index - 1];
        reader.path(entry.current, { previous ? &previous->current : &none });
        reader.path(entry.final, { previous ? &previous->final : &none, &entry.current });
        reader.path(
            entry.temporary, { previous ? &previous->temporary : &none, &entry.current, &entry.final });
    }
    return reader.ok() && reader.atEnd();
}

bool decodePhaseOneOver(std::string_view payload, JournalContent& content)
{
    Reader reader(payload);
    if (reader.fixed(1) != kPhaseOneOverRecord)
        return false;
    const std::uint64_t total = content.entries.size();
    const std::uint64_t reached = reader.varint();
    const std::uint64_t kept = reader.varint();
    const std::uint64_t runs = reader.varint();
    if (!reader.ok() || reached > total || kept > reached || runs > reader.left())
        return false;
    std::vector<bool> moved(total, false);
    std::uint64_t end = 0;
    for (std::uint64_t run = 0; run < runs; ++run) {
        const std::uint64_t gap = reader.varint();
        const std::uint64_t length = reader.varint();
        if (!reader.ok() || length == 0 || gap > reached - end || length > reached - end - gap)
            return false;
        std::fill(moved.begin() + static_cast<std::ptrdiff_t>(end + gap),
            moved.begin() + static_cast<std::ptrdiff_t>(end + gap + length), true);
        end += gap + length;
    }
    if (!reader.atEnd())
        return false;
    content.phaseOneOver = true;
    content.reached = reached;
    content.kept = kept;
    content.moved = std::move(moved);
    return true;
}

// A signed difference as an unsigned number that stays small when the difference does.
std::uint64_t zigzag(std::int64_t value)
{
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value)
{
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

std::int64_t difference(std::uint64_t value, std::uint64_t previous)
{
    return static_cast<std::int64_t>(value - previous);
}

std::string marksPayload(const std::vector<EntryMarks>& marks, std::int64_t startedAt)
{
    std::string payload;
    payload.reserve(16 + marks.size() * 10);
    payload.push_back(static_cast<char>(kMarksRecord));
    putVarint(payload, zigzag(startedAt));
    EntryMarks previous;
    for (const EntryMarks& mark : marks) {
        const auto flags = static_cast<std::uint8_t>(
            (mark.exists ? kExists : 0) | (mark.exists && mark.identityKept ? kIdentityKept : 0));
        payload.push_back(static_cast<char>(flags));
        if (!mark.exists)
            continue;
        putVarint(payload, mark.size);
        putVarint(payload,
            zigzag(difference(
                static_cast<std::uint64_t>(mark.modified), static_cast<std::uint64_t>(previous.modified))));
        if (mark.identityKept) {
            putVarint(payload, zigzag(difference(mark.identity.volume, previous.identity.volume)));
            putVarint(payload, zigzag(difference(mark.identity.file, previous.identity.file)));
            previous.identity = mark.identity;
        }
        previous.modified = mark.modified;
    }
    return payload;
}

bool decodeMarks(std::string_view payload, JournalContent& content)
{
    Reader reader(payload);
    if (reader.fixed(1) != kMarksRecord)
        return false;
    const std::size_t total = content.entries.size();
    const std::int64_t startedAt = unzigzag(reader.varint());
    // Each mark takes at least a byte.
    if (!reader.ok() || reader.left() < total)
        return false;
    std::vector<EntryMarks> marks(total);
    EntryMarks previous;
    for (EntryMarks& mark : marks) {
        const std::uint64_t flags = reader.fixed(1);
        if (!reader.ok() || (flags & ~std::uint64_t { kExists | kIdentityKept }) != 0
            || ((flags & kExists) == 0 && flags != 0))
            return false;
        if ((flags & kExists) == 0)
            continue;
        mark.exists = true;
        mark.size = reader.varint();
        mark.modified = static_cast<std::int64_t>(static_cast<std::uint64_t>(previous.modified)
            + static_cast<std::uint64_t>(unzigzag(reader.varint())));
        if ((flags & kIdentityKept) != 0) {
            mark.identityKept = true;
            mark.identity.volume
                = previous.identity.volume + static_cast<std::uint64_t>(unzigzag(reader.varint()));
            mark.identity.file
                = previous.identity.file + static_cast<std::uint64_t>(unzigzag(reader.varint()));
            previous.identity = mark.identity;
        }
        previous.modified = mark.modified;
    }
    if (!reader.ok() || !reader.atEnd())
        return false;
    content.marks = std::move(marks);
    content.startedAt = startedAt;
    return true;
}

} // namespace

std::string encodeJournalStart(const JournalTitle& title, const Batch& batch,
    const std::vector<EntryMarks>& marks, std::int64_t startedAt)
{
    const std::uint64_t total = batch.size();
    // One buffer for the whole journal, the record's length written in once its bytes are: a batch of a
    // hundred thousand entries is then one allocation and no copy.
    std::string bytes(kMagic);
    bytes.reserve(kMagic.size() + 64 + title.folder.size() + title.description.size() + total * 32);
    const std::size_t start = bytes.size();
    putFixed(bytes, 0, 4);
    bytes.push_back(static_cast<char>(kStartRecord));
    bytes.push_back(static_cast<char>(title.command));
    putText(bytes, title.folder);
    putText(bytes, title.description);
    putVarint(bytes, total);
    BatchEntry entry;
    BatchEntry previous;
    for (std::uint64_t index = 0; index < total; ++index) {
        batch.entryAt(index, entry);
        putPath(bytes, entry.current, { previous.current });
        putPath(bytes, entry.final, { previous.final, entry.current });
        putPath(bytes, entry.temporary, { previous.temporary, entry.current, entry.final });
        std::swap(previous, entry);
    }
    const std::size_t length = bytes.size() - start - 4;
    for (int index = 0; index < 4; ++index)
        bytes[start + static_cast<std::size_t>(index)] = static_cast<char>((length >> (8 * index)) & 0xff);
    putFixed(bytes, checksum(std::string_view(bytes).substr(start)), 8);
    if (!marks.empty() && marks.size() == total)
        appendJournalMarks(bytes, marks, startedAt);
    return bytes;
}

void appendJournalMarks(std::string& bytes, const std::vector<EntryMarks>& marks, std::int64_t startedAt)
{
    putRecord(bytes, marksPayload(marks, startedAt));
}

std::string encodeJournalPhaseOneOver(std::uint64_t reached, std::uint64_t kept, const EntryRuns& moved)
{
    std::string payload;
    payload.push_back(static_cast<char>(kPhaseOneOverRecord));
    putVarint(payload, reached);
    putVarint(payload, kept);
    std::uint64_t count = 0;
    for (const auto& [first, end] : moved)
        count += first < reached && end > first ? 1 : 0;
    putVarint(payload, count);
    std::uint64_t last = 0;
    for (const auto& [first, end] : moved) {
        if (first >= reached || end <= first)
            continue;
        putVarint(payload, first - last);
        putVarint(payload, std::min(end, reached) - first);
        last = std::min(end, reached);
    }
    std::string bytes;
    putRecord(bytes, payload);
    return bytes;
}

namespace {

// What the bytes from position on hold: a whole record, one cut short by the end of the bytes, or a
// damaged one.
enum class Framed { Whole, Cut, Damaged };

Framed frame(Reader& reader, std::string_view& payload)
{
    if (reader.left() < 12)
        return Framed::Cut;
    const std::uint64_t length = reader.fixed(4);
    if (length > reader.left() || reader.left() - length < 8)
        return Framed::Cut;
    payload = reader.take(length);
    const std::uint64_t sum = reader.fixed(8);
    std::string framed;
    putFixed(framed, length, 4);
    framed.append(payload);
    return checksum(framed) == sum ? Framed::Whole : Framed::Damaged;
}

bool onlyZeros(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte == 0; });
}

} // namespace

std::optional<JournalContent> decodeJournal(std::string_view bytes)
{
    if (bytes.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    const std::string_view records = bytes.substr(kMagic.size());
    Reader reader(records);
    JournalContent content;
    bool first = true;
    bool marksSeen = false;
    while (!reader.atEnd()) {
        std::string_view payload;
        const Framed framed = frame(reader, payload);
        // The start record was written and flushed whole before the journal took its name: nothing of it may
        // be missing. A later record written when the power went may be: cut short, or with zeros where the
        // file system had not yet written its bytes; only that last record is lost.
        const bool last = framed != Framed::Whole && !first
            && (framed == Framed::Cut || onlyZeros(records.substr(records.size() - reader.left())));
        if (framed != Framed::Whole) {
            if (!last)
                return std::nullopt;
            break;
        }
        if (first) {
            if (!decodeStart(payload, content))
                return std::nullopt;
            first = false;
            continue;
        }
        const auto kind = payload.empty() ? 0 : static_cast<std::uint8_t>(payload[0]);
        if (kind == kMarksRecord && !marksSeen && !content.phaseOneOver) {
            if (!decodeMarks(payload, content))
                return std::nullopt;
        } else if (!decodePhaseOneOver(payload, content)) {
            return std::nullopt;
        }
        marksSeen = true;
    }
    if (first)
        return std::nullopt;
    return content;
}

bool entriesInTitledFolder(const JournalContent& content)
{
    const std::string& folder = content.title.folder;
    if (folder.empty())
        return false;
    const auto inside = [&folder](std::string_view path) {
        if (path.size() <= folder.size() + 1 || path.substr(0, folder.size()) != folder)
            return false;
        // The folder "/" ends in its separator already.
        std::size_t start = isSeparator(folder.back()) ? folder.size() : folder.size() + 1;
        if (start == folder.size() + 1 && !isSeparator(path[folder.size()]))
            return false;
        for (;;) {
            std::size_t end = start;
            while (end < path.size() && !isSeparator(path[end]))
                ++end;
            const std::string_view name = path.substr(start, end - start);
            if (name.empty() || name == "." || name == "..")
                return false;
            if (end == path.size())
                return true;
            start = end + 1;
        }
    };
    return std::all_of(content.entries.begin(), content.entries.end(), [&inside](const BatchEntry& entry) {
        return inside(entry.current) && inside(entry.temporary) && inside(entry.final);
    });
}

} // namespace kalvisto
