// The text of paths, which is the same on every system but for its separators and its letter case.
#include "file_system.h"

namespace kalvisto {

namespace {

char lowerAscii(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// Where the last name of path starts: just after its last separator.
std::size_t lastNameStart(std::string_view path)
{
    std::size_t at = path.size();
    while (at > 0 && !isSeparator(path[at - 1]))
        --at;
    return at;
}

} // namespace

std::string_view folderOf(std::string_view path)
{
    const std::size_t at = lastNameStart(path);
    if (at == 0)
        return ".";
    // "/name": the root itself.
    return at == 1 ? path.substr(0, 1) : path.substr(0, at - 1);
}

std::string_view nameOf(std::string_view path)
{
    return path.substr(lastNameStart(path));
}

std::string comparablePath(std::string_view path)
{
    std::string out;
    comparablePath(path, out);
    return out;
}

void comparablePath(std::string_view path, std::string& out)
{
    out.resize(path.size());
    std::size_t length = 0;
    for (const char character : path) {
        if (isSeparator(character)) {
            if (length == 0 || out[length - 1] != '/')
                out[length++] = '/';
            continue;
        }
        out[length++] = kNamesIgnoreCase ? lowerAscii(character) : character;
    }
    out.resize(length);
}

bool sameIgnoringCase(std::string_view one, std::string_view other)
{
    if (one.size() != other.size())
        return false;
    for (std::size_t at = 0; at < one.size(); ++at) {
        if (lowerAscii(one[at]) != lowerAscii(other[at]))
            return false;
    }
    return true;
}

} // namespace kalvisto
