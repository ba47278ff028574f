// The UTF-8 and UTF-16 of paths and the identity of files, through Windows's own calls.
#include "windows_files.h"

// Built for Windows only; guarded all the same, so that a look over every source of the engine elsewhere
// finds nothing to read here.
#if defined(_WIN32)

#include <windows.h>

namespace kalvisto {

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

WindowsFile windowsFile(const std::string& path)
{
    WindowsFile file;
    std::wstring name;
    if (!toUtf16(path, name) || name.empty())
        return file;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return file;
    file.exists = true;
    file.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // No access but its attributes, shared every way: the look disturbs no program that holds the file, and a
    // folder opens only with the backup flag.
    const HANDLE handle = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return file;
    BY_HANDLE_FILE_INFORMATION information {};
    if (::GetFileInformationByHandle(handle, &information)) {
        file.known = true;
        file.volume = information.dwVolumeSerialNumber;
        file.index = (std::uint64_t { information.nFileIndexHigh } << 32) | information.nFileIndexLow;
        file.links = information.nNumberOfLinks;
    }
    ::CloseHandle(handle);
    return file;
}

} // namespace kalvisto

#endif
