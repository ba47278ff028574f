// What the engine asks of Windows's wide calls about a path: the UTF-16 a UTF-8 path becomes, and back, and
// the identity of the file a path reaches. Windows only: elsewhere a name is the bytes the file system holds
// and lstat tells the rest.
#pragma once

#if defined(_WIN32)

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvisto {

// The UTF-16 of a UTF-8 text, for the wide calls. Fails on bytes that are not UTF-8 rather than mapping them
// to U+FFFD, which could name another file.
[[nodiscard]] bool toUtf16(std::string_view utf8, std::wstring& out);

// The UTF-8 of a text the system gave; empty for one that is not UTF-16 (a lone surrogate).
[[nodiscard]] std::string toUtf8(std::wstring_view utf16);

// A file or folder as the file system knows it, whatever text reaches it: letter case, a short name, a link
// to a folder on the way.
struct WindowsFile {
    bool exists = false;
    bool known = false; // the volume and the index below mean something
    std::uint64_t volume = 0; // the serial number of its volume
    std::uint64_t index = 0; // its number on that volume
    std::uint32_t links = 0;
    bool folder = false;
};

// What path names, not following a link at its end (as lstat does): one open of the path.
[[nodiscard]] WindowsFile windowsFile(const std::string& path);

} // namespace kalvisto

#endif
