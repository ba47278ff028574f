// The working folder: what the folder list shows of a folder and in which order, and the chooser's round
// through the folder dialog. A refresh must stay close to the cost of reading the folder itself: one pass
// over its entries, one sort, one fill of the list.
#include "working_folder.h"

#include "ui/layout.h"
#include "ui/shown_text.h"

#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

#ifdef _WIN32
#include "engine/file_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace kalvisto {

#ifdef _WIN32

std::vector<std::string> readFolderFiles(const std::string& folder)
{
    std::vector<std::string> files;
    if (folder.empty())
        return files;
    std::wstring pattern;
    if (!toUtf16(folder, pattern))
        return files;
    if (pattern.back() != L'\\' && pattern.back() != L'/')
        pattern.push_back(L'\\');
    pattern.push_back(L'*');
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileExW(
        pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    // The directory mark also covers ".", ".." and links to folders; the shell hides the other two kinds.
    constexpr DWORD kSkipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // A name that is not UTF-16 (a lone surrogate) has no UTF-8 to be renamed by, and is not listed.
    do {
        if ((entry.dwFileAttributes & kSkipped) != 0)
            continue;
        std::string name = toUtf8(entry.cFileName);
        if (!name.empty())
            files.push_back(std::move(name));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return files;
}

#else

namespace {

enum class EntryKind { File, Skipped };

// Folders, and links to folders, are not listed. Neither are fifos, sockets and devices: they are this
// platform's system entries, and opening a fifo to preview it would hold the window forever. A link
// whose target is missing is listed as the file entry that it is, so that it can still be renamed.
EntryKind kindOf(int folder, const char* name)
{
    struct stat target { };
    if (fstatat(folder, name, &target, 0) == 0)
        return S_ISREG(target.st_mode) ? EntryKind::File : EntryKind::Skipped;
    struct stat link { };
    if (fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
        return EntryKind::File;
    // Gone since it was read.
    return EntryKind::Skipped;
}

} // namespace

std::vector<std::string> readFolderFiles(const std::string& folder)
{
    std::vector<std::string> files;
    DIR* const stream = opendir(folder.c_str());
    if (stream == nullptr)
        return files;
    const int descriptor = dirfd(stream);
    while (const dirent* entry = readdir(stream)) {
        const char* const name = entry->d_name;
        // Hidden, and "." and "..".
        if (name[0] == '.')
            continue;
#ifdef DT_UNKNOWN
        // The entry's type usually comes with its name; only links and file systems that do not tell need a
        // look at the file itself.
        switch (entry->d_type) {
        case DT_REG:
            files.emplace_back(name);
            continue;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            continue;
        }
#endif
        if (kindOf(descriptor, name) == EntryKind::File)
            files.emplace_back(name);
    }
    closedir(stream);
    return files;
}

#endif

namespace {

QCollator displayCollator()
{
    // compare() rather than precomputed sort keys: it is as fast here, and in the C locale the keys would
    // tell letter case apart.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

// Names ordered by their keys under the collator; equal keys by the names as shown, then by their bytes.
void sortByKeys(std::vector<std::string>& names, const std::vector<QString>& keys,
    const std::vector<QString>& shown, const QCollator& collator)
{
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    std::sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        int compared = collator.compare(keys[left], keys[right]);
        if (compared == 0 && &keys != &shown)
            compared = collator.compare(shown[left], shown[right]);
        if (compared != 0)
            return compared < 0;
        return names[left] < names[right];
    });

    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const std::size_t from : order)
        sorted.push_back(std::move(names[from]));
    names = std::move(sorted);
}

bool isAsciiDigit(char16_t character)
{
    return character >= u'0' && character <= u'9';
}

// The runs of digits of text, each without its leading zeros: the longest, up to a bound beyond which a
// name is no longer a count of anything.
constexpr qsizetype kLongestCountedRun = 64;

qsizetype longestDigitRun(const QString& text)
{
    qsizetype longest = 0;
    for (qsizetype at = 0; at < text.size();) {
        if (!isAsciiDigit(text[at].unicode())) {
            ++at;
            continue;
        }
        while (at < text.size() && text[at] == u'0')
            ++at;
        const qsizetype start = at;
        while (at < text.size() && isAsciiDigit(text[at].unicode()))
            ++at;
        longest = std::max(longest, at - start);
    }
    return std::min(longest, kLongestCountedRun);
}

// text with each run of digits written over width digits, leading zeros put in front: compared character by
// character, "2" then reads as "0002" and goes before "0010". The collator still orders everything else.
QString paddedDigits(const QString& text, qsizetype width)
{
    QString padded;
    padded.reserve(text.size() + width);
    for (qsizetype at = 0; at < text.size();) {
        if (!isAsciiDigit(text[at].unicode())) {
            padded.append(text[at]);
            ++at;
            continue;
        }
        while (at < text.size() && text[at] == u'0')
            ++at;
        const qsizetype start = at;
        while (at < text.size() && isAsciiDigit(text[at].unicode()))
            ++at;
        const qsizetype digits = at - start;
        if (digits < width)
            padded.append(QString(width - digits, u'0'));
        padded.append(QStringView(text).mid(start, digits));
    }
    return padded;
}

std::vector<QString> shownNames(const std::vector<std::string>& names)
{
    std::vector<QString> shown;
    shown.reserve(names.size());
    for (const auto& name : names)
        shown.push_back(shownText(name));
    return shown;
}

} // namespace

void sortForDisplay(std::vector<std::string>& names)
{
    const std::vector<QString> shown = shownNames(names);
    sortByKeys(names, shown, shown, displayCollator());
}

void sortNaturally(std::vector<std::string>& names)
{
    const std::vector<QString> shown = shownNames(names);
    qsizetype width = 0;
    for (const QString& name : shown)
        width = std::max(width, longestDigitRun(name));
    std::vector<QString> keys;
    keys.reserve(shown.size());
    for (const QString& name : shown)
        keys.push_back(paddedDigits(name, width));
    sortByKeys(names, keys, shown, displayCollator());
}

FolderListBox::FolderListBox(QWidget* parent)
    : NameListBox(parent)
{
}

void FolderListBox::setListedFolder(const std::string& folder)
{
    if (folder == listedFolder_)
        return;
    listedFolder_ = folder;
    refresh();
}

void FolderListBox::refresh()
{
    std::vector<std::string> files;
    // The placeholder is a name, not a place: a folder of that name in the current folder stays unread.
    if (listedFolder_ != kPlaceholder) {
        files = readFolderFiles(listedFolder_);
        sortForDisplay(files);
    }
    setNames(std::move(files));
}

FolderChooser::FolderChooser(QWidget* parent)
    : QToolButton(parent)
    , dialog_(&FolderChooser::platformFolderDialog)
{
    setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFixedWidth(layout::kBrowseButtonWidth);
    connect(this, &QToolButton::clicked, this, [this] { browse(); });
}

void FolderChooser::browse()
{
    QString preselected = remembered_.isEmpty() ? QString::fromLatin1(kStartFolder) : remembered_;
    // A folder that names nothing would leave the dialog at its own default place, its name field holding
    // the text: the user's pictures, or home, is where photos are.
    if (!QFileInfo(preselected).isDir())
        preselected = fallbackFolder();
    std::optional<QString> chosen = dialog_(window(), preselected);
    if (!chosen)
        return;
    QString value = std::move(*chosen);
    if (accept_)
        accept_(value);
    if (!value.isEmpty())
        remembered_ = value;
}

QString FolderChooser::fallbackFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

std::optional<QString> FolderChooser::platformFolderDialog(QWidget* parent, const QString& preselected)
{
    const QString folder
        = QFileDialog::getExistingDirectory(parent, QString(), preselected, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

} // namespace kalvisto
