// The batch journal: its bytes, its file and its life around runBatch.
//
// A journal is a text line that names the format, then records, each as its length (4 bytes), its bytes
// and a checksum of both (8 bytes), so that a change of any byte, or a record cut short, shows. The first
// record holds the command and the entries; each later one tells that phase one is over, with what it moved.
// Paths are written as the part they share with a path already written (the same field of the entry before,
// or another field of the same entry) and the rest, which keeps a batch of a hundred thousand files to a
// couple of megabytes.
#include "batch_journal.h"

#include "engine/file_system.h"
#include "engine/rename_primitive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kalvisto {

namespace {

constexpr std::string_view kMagic = "KALVISTO BATCH JOURNAL 1\n";
constexpr std::string_view kJournalEnd = ".journal";
constexpr std::string_view kSetAsideEnd = ".illisible";
// A journal being written: it takes its journal name only once whole and on the disk, so that a kill while it
// is written (before any rename) leaves nothing that reads as a damaged journal at the next start.
constexpr std::string_view kUnfinishedEnd = ".journal.part";
constexpr std::uint8_t kStartRecord = 1;
constexpr std::uint8_t kPhaseOneOverRecord = 2;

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

// The folders a path needs, each as the text of the path up to it.
std::vector<std::string> foldersOf(const std::string& folder)
{
    std::vector<std::string> folders;
    for (std::size_t at = 1; at <= folder.size(); ++at) {
#if defined(_WIN32)
        const bool separator = at == folder.size() || folder[at] == '\\' || folder[at] == '/';
#else
        const bool separator = at == folder.size() || folder[at] == '/';
#endif
        if (separator)
            folders.push_back(folder.substr(0, at));
    }
    return folders;
}

#if defined(_WIN32)
// A path that is not UTF-8 becomes no path at all, which every call refuses, rather than another file's.
std::wstring wide(const std::string& utf8)
{
    std::wstring out;
    if (!toUtf16(utf8, out))
        out.clear();
    return out;
}

// Access to a journal held for a batch or a recovery: reading, writing, and removing it through the handle.
// Shared for removal and renaming only, so that its own holder can still give it its name through the rename
// primitive, while any other open to read or write it fails as long as it is held: that is how another start
// of the program tells that its batch still runs.
constexpr DWORD kJournalAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
constexpr DWORD kJournalSharing = FILE_SHARE_DELETE;

// Marks the file of handle for removal, then closes it: no other program can open it in between. Its name is
// removed as well, for a system that removes a file marked so by the name it was opened under (Wine does,
// even once the file was renamed since); where the mark did it, there is no such name left.
void removeAndClose(HANDLE handle, const std::string& path)
{
    FILE_DISPOSITION_INFO disposition { TRUE };
    (void)::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    ::CloseHandle(handle);
    (void)::DeleteFileW(wide(path).c_str());
}

#endif

// The journal file of the batch that runs now.
class JournalFile {
public:
    JournalFile() = default;
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;
    // Whatever unwinds the batch, the journal stays for the next start: only finish() removes it.
    ~JournalFile() { close(); }

    // Creates the journal with bytes and flushes it, its name included, to the disk.
    bool create(const std::string& folder, const std::string& bytes)
    {
        if (folder.empty())
            return false;
        for (const std::string& step : foldersOf(folder)) {
            if (isFolder(step))
                continue;
            if (!makeFolder(step))
                return false;
            created_.push_back(step);
        }
        for (unsigned attempt = 0; attempt < 100 && !open(folder, attempt); ++attempt) { }
        if (!isOpen() || !write(bytes) || !flush() || !publish(folder)) {
            remove();
            return false;
        }
        return true;
    }

    // Not flushed: that would make the file system commit every rename of phase one there and then, a cost of
    // its own on a large batch. A kill or a logout keeps what was written all the same; after a power cut
    // without it, files already finished are reported by the recovery instead of being moved.
    void append(const std::string& bytes)
    {
        if (isOpen() && !write(bytes)) {
            // A journal that no longer tells the truth must not be found at the next start.
            remove();
        }
    }

    // The batch is over: the journal and the folders made for it go.
    void finish() { remove(); }

    // Lets the journal go, on the disk, for the next start to find; its lock goes with it.
    void close()
    {
        if (!isOpen())
            return;
#if defined(_WIN32)
        ::CloseHandle(handle_);
        handle_ = nullptr;
#else
        ::close(fd_);
        fd_ = -1;
#endif
    }

private:
    // Removes the journal and the folders made for it.
    void remove()
    {
        if (isOpen()) {
#if defined(_WIN32)
            removeAndClose(handle_, path_);
            handle_ = nullptr;
#else
            (void)::unlink(path_.c_str());
            ::close(fd_);
            fd_ = -1;
#endif
        }
        for (auto folder = created_.rbegin(); folder != created_.rend(); ++folder)
            removeEmptyFolder(*folder);
        created_.clear();
    }

#if defined(_WIN32)
    [[nodiscard]] bool isOpen() const
    {
        return handle_ != nullptr;
    }
    bool open(const std::string& folder, unsigned attempt)
    {
        path_ = folder + "\\batch-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(attempt)
            + std::string(kUnfinishedEnd);
        // Held for the batch's life: the handle goes with the process, so a journal that can be opened is one
        // whose batch was cut short.
        const HANDLE handle = ::CreateFileW(wide(path_).c_str(), kJournalAccess, kJournalSharing, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        handle_ = handle;
        return true;
    }
    bool write(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
            if (!::WriteFile(handle_, bytes.data() + done, chunk, &written, nullptr) || written == 0)
                return false;
            done += written;
        }
        return true;
    }
    bool flush()
    {
        return ::FlushFileBuffers(handle_) != 0;
    }
    // Gives the whole, flushed journal its journal name, the handle still held. The move-file call writes the
    // new name through the file system's own journal, so no folder needs a flush.
    bool publish(const std::string&)
    {
        std::string published
            = path_.substr(0, path_.size() - kUnfinishedEnd.size()) + std::string(kJournalEnd);
        if (!renameWithoutReplacing(path_, published))
            return false;
        path_ = std::move(published);
        return true;
    }
    HANDLE handle_ = nullptr;
#else
    [[nodiscard]] bool isOpen() const
    {
        return fd_ >= 0;
    }
    bool open(const std::string& folder, unsigned attempt)
    {
        path_ = folder + "/batch-" + std::to_string(::getpid()) + "-" + std::to_string(attempt)
            + std::string(kUnfinishedEnd);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        // Held for the batch's life: the lock goes with the process, so a journal whose lock can be taken
        // is one whose batch was cut short.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            (void)::unlink(path_.c_str());
            ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }
    // Gives the whole, flushed journal its journal name; the lock goes with the open file, not the name.
    bool publish(const std::string& folder)
    {
        std::string published
            = path_.substr(0, path_.size() - kUnfinishedEnd.size()) + std::string(kJournalEnd);
        if (!renameWithoutReplacing(path_, published))
            return false;
        path_ = std::move(published);
        // The journal's name must be on the disk too, before any rename.
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            (void)::fsync(folderFd);
            ::close(folderFd);
        }
        return true;
    }
    bool write(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += static_cast<std::size_t>(written);
        }
        return true;
    }
    bool flush()
    {
        return ::fdatasync(fd_) == 0;
    }
    int fd_ = -1;
#endif
    std::string path_;
    std::vector<std::string> created_;
};

// Between the batch and the caller's progress: keeps the journal told.
class JournalledProgress final : public BatchProgress {
public:
    JournalledProgress(BatchProgress* inner, JournalFile& journal)
        : inner_(inner)
        , journal_(journal)
    {
    }

    bool carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t total) override
    {
        return inner_ ? inner_->carryOn(phase, done, total) : true;
    }

    [[nodiscard]] std::uint64_t reportEvery() const override
    {
        return inner_ ? inner_->reportEvery() : kProgressStep;
    }

    void phaseOneOver(std::uint64_t reached, std::uint64_t kept, const EntryRuns& moved) override
    {
        journal_.append(detail::encodeJournalPhaseOneOver(reached, kept, moved));
        if (inner_)
            inner_->phaseOneOver(reached, kept, moved);
    }

private:
    BatchProgress* inner_;
    JournalFile& journal_;
};

} // namespace

namespace detail {

std::string encodeJournalStart(const JournalTitle& title, const Batch& batch)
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
    return bytes;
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

std::optional<JournalContent> decodeJournal(std::string_view bytes)
{
    if (bytes.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    Reader reader(bytes.substr(kMagic.size()));
    JournalContent content;
    bool first = true;
    while (!reader.atEnd()) {
        const std::uint64_t length = reader.fixed(4);
        const std::string_view payload = reader.take(length);
        const std::uint64_t sum = reader.fixed(8);
        if (!reader.ok())
            return std::nullopt;
        std::string framed;
        putFixed(framed, length, 4);
        framed.append(payload);
        if (checksum(framed) != sum)
            return std::nullopt;
        if (!(first ? decodeStart(payload, content) : decodePhaseOneOver(payload, content)))
            return std::nullopt;
        first = false;
    }
    if (first)
        return std::nullopt;
    return content;
}

} // namespace detail

std::string journalFolder()
{
#if defined(_WIN32)
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (!local || !*local)
        return {};
    const std::string folder = toUtf8(local);
    return folder.empty() ? std::string() : folder + "\\kalvisto";
#else
    const char* state = std::getenv("XDG_STATE_HOME");
    // XDG_STATE_HOME counts only when it is an absolute path; a relative one is ignored, as desktops do.
    if (state && state[0] == '/')
        return std::string(state) + "/kalvisto";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    std::string folder(home);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/.local/state/kalvisto";
#endif
}

BatchRun runJournalledBatch(const Batch& batch, MessageLog& log, BatchProgress* progress,
    EntryOutcomes outcomes, const JournalTitle& title)
{
    JournalFile journal;
    if (batch.size() != 0)
        (void)journal.create(journalFolder(), detail::encodeJournalStart(title, batch));
    JournalledProgress journalled(progress, journal);
    const FailureBlocks blocks = failureBlocksOf(title.command);
    const BatchRun run = runBatch(batch, log, blocks.phaseOne, blocks.phaseTwo, &journalled, outcomes);
    journal.finish();
    return run;
}

std::vector<std::string> journalsIn(const std::string& folder)
{
    std::vector<std::string> found;
#if defined(_WIN32)
    WIN32_FIND_DATAW data;
    const HANDLE search = ::FindFirstFileW(wide(folder + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    std::vector<std::string> unfinished;
    do {
        const std::string name = toUtf8(data.cFileName);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        if (name.size() > kJournalEnd.size() && name.ends_with(kJournalEnd))
            found.push_back(folder + "\\" + name);
        else if (name.size() > kUnfinishedEnd.size() && name.ends_with(kUnfinishedEnd))
            unfinished.push_back(folder + "\\" + name);
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
    // A journal still being written when its process ended was never published, so its batch renamed nothing:
    // there is nothing to recover. Opened without sharing, it opens only once no process holds it, and goes
    // when closed.
    for (const std::string& path : unfinished) {
        const HANDLE handle = ::CreateFileW(
            wide(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
#else
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    std::vector<std::string> unfinished;
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        if (name.size() > kJournalEnd.size() && name.ends_with(kJournalEnd))
            found.push_back(folder + "/" + std::string(name));
        else if (name.size() > kUnfinishedEnd.size() && name.ends_with(kUnfinishedEnd))
            unfinished.push_back(folder + "/" + std::string(name));
    }
    ::closedir(dir);
    // A journal still being written when its process ended was never published, so its batch renamed nothing:
    // there is nothing to recover, and it goes once no process holds it.
    for (const std::string& path : unfinished) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)::unlink(path.c_str());
        ::close(fd);
    }
#endif
    std::sort(found.begin(), found.end());
    return found;
}

JournalClaim::~JournalClaim()
{
    release();
}

JournalClaim::JournalClaim(JournalClaim&& other) noexcept
    : path_(std::move(other.path_))
    , handle_(std::exchange(other.handle_, kNone))
{
}

JournalClaim& JournalClaim::operator=(JournalClaim&& other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

void JournalClaim::release()
{
    if (handle_ == kNone)
        return;
#if defined(_WIN32)
    ::CloseHandle(handle_);
#else
    ::close(handle_);
#endif
    handle_ = kNone;
}

std::optional<JournalClaim> JournalClaim::take(const std::string& path)
{
    JournalClaim claim;
    claim.path_ = path;
#if defined(_WIN32)
    // Fails while the batch's own process, or another recovery, holds it.
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), kJournalAccess, kJournalSharing, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    claim.handle_ = handle;
#else
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    claim.handle_ = fd;
#endif
    return claim;
}

std::optional<JournalContent> JournalClaim::read() const
{
    if (handle_ == kNone)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
#if defined(_WIN32)
    LARGE_INTEGER start {};
    ::SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN);
    DWORD got = 0;
    while (::ReadFile(handle_, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
#else
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(handle_, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
#endif
    return detail::decodeJournal(bytes);
}

bool JournalClaim::appendPhaseOneOver(std::uint64_t reached, std::uint64_t kept, const EntryRuns& moved)
{
    if (handle_ == kNone)
        return false;
    const std::string bytes = detail::encodeJournalPhaseOneOver(reached, kept, moved);
#if defined(_WIN32)
    LARGE_INTEGER none {};
    if (!::SetFilePointerEx(handle_, none, nullptr, FILE_END))
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(
                handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr)
            || written == 0)
            return false;
        done += written;
    }
    return ::FlushFileBuffers(handle_) != 0;
#else
    off_t end = ::lseek(handle_, 0, SEEK_END);
    if (end < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(handle_, bytes.data() + done, bytes.size() - done, end);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
        end += written;
    }
    return ::fdatasync(handle_) == 0;
#endif
}

void JournalClaim::remove()
{
    if (handle_ == kNone)
        return;
#if defined(_WIN32)
    removeAndClose(handle_, path_);
    handle_ = kNone;
#else
    (void)::unlink(path_.c_str());
    release();
#endif
    // The folder goes too once its last journal has: outside a batch nothing of them is on disk.
    removeEmptyFolder(std::string(folderOf(path_)));
}

std::string JournalClaim::setAside()
{
    if (handle_ == kNone)
        return {};
    // Renamed while still held, so that no other start reads it in between.
    std::string aside;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        aside = path_ + std::string(kSetAsideEnd);
        if (attempt != 0)
            aside += "-" + std::to_string(attempt);
        if (renameWithoutReplacing(path_, aside)) {
            release();
            return aside;
        }
    }
    release();
    return {};
}

} // namespace kalvisto
