// The file-system layer on Windows: the wide calls with UTF-16 paths, file handles, volume serial numbers
// and file indexes, and the move-file call that refuses a taken name.
#include "file_system.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <windows.h>

namespace kalvisto {

namespace {

// A path that is not UTF-8 becomes no path at all, which every call refuses, rather than another file's.
std::wstring wide(std::string_view utf8)
{
    std::wstring out;
    if (!toUtf16(utf8, out))
        out.clear();
    return out;
}

// No access but its attributes, shared every way: the look disturbs no program that holds the file, and a
// folder opens only with the backup flag. A link at the end of the path is opened itself.
HANDLE openToLook(const std::wstring& path, DWORD flags)
{
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// Access to a file held (see FileHandle): reading, writing, and removing it through the handle. Shared for
// removal and renaming only.
constexpr DWORD kHeldAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
constexpr DWORD kHeldSharing = FILE_SHARE_DELETE;

FailureReason reasonOf(DWORD error)
{
    switch (error) {
    case ERROR_WRITE_PROTECT:
        return FailureReason::ReadOnly;
    case ERROR_ACCESS_DENIED:
        return FailureReason::AccessRefused;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FailureReason::NoSpace;
    case ERROR_FILENAME_EXCED_RANGE:
        return FailureReason::NameTooLong;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return FailureReason::CannotRename;
    default:
        return FailureReason::Unreported;
    }
}

// Whether the file system named so keeps its file indexes on the medium: NTFS and ReFS do; FAT and exFAT
// number a file by where its entry stands.
IdentityLife identityLifeOf(std::wstring_view system)
{
    if (system == L"NTFS" || system == L"ReFS")
        return IdentityLife::Stable;
    if (system == L"FAT" || system == L"FAT32" || system == L"exFAT")
        return IdentityLife::UntilUnmount;
    return IdentityLife::Unknown;
}

} // namespace

bool toUtf16(std::string_view utf8, std::wstring& out)
{
    out.clear();
    if (utf8.empty())
        return true;
    const int length = ::MultiByteToWideChar(
        CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0)
        return false;
    out.assign(static_cast<std::size_t>(length), L'\0');
    return ::MultiByteToWideChar(
               CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), length)
        == length;
}

std::string toUtf8(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(),
        static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), static_cast<int>(utf16.size()),
            out.data(), length, nullptr, nullptr)
        != length)
        return {};
    return out;
}

std::size_t nameLength(std::string_view name)
{
    // In UTF-16 units: one for each character of UTF-8 and two for one beyond the basic plane, which UTF-8
    // writes in four bytes.
    std::size_t units = 0;
    for (const char character : name) {
        const auto byte = static_cast<unsigned char>(character);
        if ((byte & 0xC0U) != 0x80U)
            ++units;
        if (byte >= 0xF0U)
            ++units;
    }
    return units;
}

FileStatus quickStatusOf(const std::string& path)
{
    FileStatus status;
    std::wstring name;
    if (!toUtf16(path, name) || name.empty()) {
        status.systemError = ERROR_NO_UNICODE_TRANSLATION;
        return status;
    }
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        status.systemError = ::GetLastError();
        return status;
    }
    status.exists = true;
    status.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return status;
}

FileStatus statusOf(const std::string& path)
{
    FileStatus status = quickStatusOf(path);
    if (!status.exists)
        return status;
    const HANDLE handle = openToLook(wide(path), FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE)
        return status;
    BY_HANDLE_FILE_INFORMATION information {};
    if (::GetFileInformationByHandle(handle, &information)) {
        status.known = true;
        status.identity = { information.dwVolumeSerialNumber,
            (std::uint64_t { information.nFileIndexHigh } << 32) | information.nFileIndexLow };
        status.links = information.nNumberOfLinks;
        status.regular
            = (information.dwFileAttributes
                  & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
            == 0;
        status.size = (std::uint64_t { information.nFileSizeHigh } << 32) | information.nFileSizeLow;
        status.modified
            = static_cast<std::int64_t>((std::uint64_t { information.ftLastWriteTime.dwHighDateTime } << 32)
                | information.ftLastWriteTime.dwLowDateTime);
    }
    ::CloseHandle(handle);
    return status;
}

std::optional<FileIdentity> identityOf(const std::string& path)
{
    const FileStatus status = statusOf(path);
    if (!status.known)
        return std::nullopt;
    return status.identity;
}

FolderFacts folderFacts(std::string_view folder)
{
    FolderFacts facts;
    std::wstring name;
    if (!toUtf16(folder, name))
        return facts;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            facts.state = FolderFacts::State::Missing;
        return facts;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        facts.state = FolderFacts::State::Missing;
        return facts;
    }
    // The folder itself, through any link to it: its volume is its file system, and the volume tells the
    // longest name it takes. A folder that cannot be opened so is left unknown rather than guessed.
    const HANDLE handle = openToLook(name, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return facts;
    BY_HANDLE_FILE_INFORMATION information {};
    if (::GetFileInformationByHandle(handle, &information)) {
        facts.state = FolderFacts::State::Folder;
        facts.volume = information.dwVolumeSerialNumber;
        // Windows compares names ignoring letter case on every file system, whatever the volume says.
        facts.matching = NameMatching::IgnoresCase;
        DWORD longestName = 0;
        wchar_t system[MAX_PATH + 1] = {};
        if (::GetVolumeInformationByHandleW(
                handle, nullptr, 0, nullptr, &longestName, nullptr, system, MAX_PATH + 1)) {
            if (longestName > 0)
                facts.nameMax = longestName;
            facts.identities = identityLifeOf(system);
        }
    }
    ::CloseHandle(handle);
    return facts;
}

bool FolderListing::read(const std::string& folder)
{
    text_.clear();
    entries_.clear();
    WIN32_FIND_DATAW data;
    const HANDLE search = ::FindFirstFileW(wide(folder + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        Entry entry;
        entry.start = text_.size();
        text_.append(toUtf8(data.cFileName));
        entry.length = text_.size() - entry.start;
        entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries_.push_back(entry);
    } while (::FindNextFileW(search, &data));
    const bool whole = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(search);
    if (!whole) {
        text_.clear();
        entries_.clear();
    }
    return whole;
}

bool visitFolderNames(const std::string& folder, const std::function<void(std::string_view)>& visit)
{
    FolderListing listing;
    if (!listing.read(folder))
        return false;
    for (std::size_t index = 0; index < listing.size(); ++index)
        visit(listing.name(index));
    return true;
}

bool flushFolder(const std::string&)
{
    return true;
}

bool makeFolder(const std::string& folder)
{
    return ::CreateDirectoryW(wide(folder).c_str(), nullptr) != 0;
}

bool isFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void removeEmptyFolder(const std::string& folder)
{
    (void)::RemoveDirectoryW(wide(folder).c_str());
}

bool removeName(const std::string& path)
{
    return ::DeleteFileW(wide(path).c_str()) != 0;
}

std::string environmentValue(const char* name)
{
    std::wstring wideName;
    if (!toUtf16(name, wideName))
        return {};
    const wchar_t* value = ::_wgetenv(wideName.c_str());
    return value ? toUtf8(value) : std::string();
}

std::string userStateFolder()
{
    return environmentValue("LOCALAPPDATA");
}

std::uint64_t processNumber()
{
    return ::GetCurrentProcessId();
}

std::int64_t fileClockNow()
{
    FILETIME now {};
    ::GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>((std::uint64_t { now.dwHighDateTime } << 32) | now.dwLowDateTime);
}

std::string mountTable()
{
    return {};
}

FileHandle::~FileHandle()
{
    (void)close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : native_(std::exchange(other.native_, kClosed))
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        (void)close();
        native_ = std::exchange(other.native_, kClosed);
    }
    return *this;
}

FileHandle FileHandle::createNew(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
        nullptr);
    return FileHandle(handle == INVALID_HANDLE_VALUE ? kClosed : handle);
}

FileHandle FileHandle::createHeld(const std::string& path)
{
    // Held for the holder's life: the handle goes with the process, so a file that can be opened is one whose
    // holder has ended.
    const HANDLE handle = ::CreateFileW(
        wide(path).c_str(), kHeldAccess, kHeldSharing, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return FileHandle(handle == INVALID_HANDLE_VALUE ? kClosed : handle);
}

FileHandle FileHandle::openHeld(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), kHeldAccess, kHeldSharing, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    return FileHandle(handle == INVALID_HANDLE_VALUE ? kClosed : handle);
}

bool FileHandle::isOpen() const
{
    return native_ != kClosed;
}

bool FileHandle::write(std::string_view bytes)
{
    if (!isOpen())
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        if (!::WriteFile(native_, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool FileHandle::append(std::string_view bytes)
{
    LARGE_INTEGER none {};
    return isOpen() && ::SetFilePointerEx(native_, none, nullptr, FILE_END) && write(bytes);
}

std::optional<std::string> FileHandle::readAll() const
{
    if (!isOpen())
        return std::nullopt;
    LARGE_INTEGER start {};
    if (!::SetFilePointerEx(native_, start, nullptr, FILE_BEGIN))
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(native_, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

bool FileHandle::sync()
{
    return isOpen() && ::FlushFileBuffers(native_) != 0;
}

std::optional<FileIdentity> FileHandle::identity() const
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (!isOpen() || !::GetFileInformationByHandle(native_, &information))
        return std::nullopt;
    return FileIdentity { information.dwVolumeSerialNumber,
        (std::uint64_t { information.nFileIndexHigh } << 32) | information.nFileIndexLow };
}

bool FileHandle::close()
{
    if (!isOpen())
        return true;
    const bool closed = ::CloseHandle(native_) != 0;
    native_ = kClosed;
    return closed;
}

void FileHandle::removeAndClose(const std::string& path)
{
    if (!isOpen())
        return;
    // Marked for removal, then closed: no other program can open it in between. Its name is removed as well,
    // for a system that removes a file marked so by the name it was opened under (Wine does, even once the
    // file was renamed since); where the mark did it, there is no such name left.
    FILE_DISPOSITION_INFO disposition { TRUE };
    (void)::SetFileInformationByHandle(native_, FileDispositionInfo, &disposition, sizeof disposition);
    (void)close();
    (void)::DeleteFileW(wide(path).c_str());
}

void removeIfNotHeld(const std::string& path)
{
    // Opened without sharing, it opens only once no process holds it, and goes when closed.
    const HANDLE handle = ::CreateFileW(
        wide(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
}

namespace detail {

RenameOutcome failedWith(std::uint32_t systemError)
{
    return { false, reasonOf(systemError), systemError };
}

std::uint32_t folderCannotMoveError()
{
    return ERROR_ACCESS_DENIED;
}

std::uint32_t isFolderError()
{
    return ERROR_ACCESS_DENIED;
}

RenameStep renameByFlag(const char* from, const char* to)
{
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!toUtf16(from, wideFrom) || !toUtf16(to, wideTo))
        return { StepResult::Failed, ERROR_NO_UNICODE_TRANSLATION };
    // Without MOVEFILE_REPLACE_EXISTING the call fails when the target exists.
    if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), 0) != 0)
        return { StepResult::Done, 0 };
    return { StepResult::Failed, static_cast<std::uint32_t>(::GetLastError()) };
}

RenameStep renameByLink(const char*, const char*)
{
    return { StepResult::NotOffered, ERROR_NOT_SUPPORTED };
}

RenameStep renameOverClaim(const char*, const char*)
{
    return { StepResult::NotOffered, ERROR_NOT_SUPPORTED };
}

} // namespace detail

} // namespace kalvisto
