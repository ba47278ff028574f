// The working folder: the folder chooser DirectoryEdit1 and the folder list FileListBox1 with its listing
// and its order.
#pragma once

#include "ui/name_list_box.h"

#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvisto {

// The files of folder as the file system names them: no folders (a symbolic link to a folder counts as
// one), no hidden entries (on Linux and macOS a name beginning with a dot), no system entries (on Linux and
// macOS fifos, sockets and devices). A link to a file is listed, and so is a link whose target is missing.
// Empty when the folder cannot be read. Unsorted.
[[nodiscard]] std::vector<std::string> readFolderFiles(const std::string& folder);

// The folder list's order: the user's locale collation, letter case ignored, digits compared one by one as
// characters. Ties (names that differ only in case or in unreadable bytes) fall back to the bytes.
void sortForDisplay(std::vector<std::string>& names);

// The same order with the runs of ASCII digits compared as the numbers they write: "scan2" before "scan10",
// "IMG_9" before "IMG_10". Leading zeros do not count ("IMG_007" beside "IMG_7"), save to break a tie. Runs
// of more than 64 significant digits, which count nothing, compare as text among themselves.
void sortNaturally(std::vector<std::string>& names);

// The folder list: the sorted files of its listed folder.
class FolderListBox final : public NameListBox {
    Q_OBJECT

public:
    // Lists nothing, whatever exists in the current folder under that name.
    static constexpr const char* kPlaceholder = "Nul";

    explicit FolderListBox(QWidget* parent = nullptr);

    [[nodiscard]] const std::string& listedFolder() const { return listedFolder_; }
    // A folder other than the one listed is stored and listed afresh; the same text does nothing at all.
    void setListedFolder(const std::string& folder);
    // Re-reads the listed folder: one read, one sort, one fill; no entry selected, no notification.
    void refresh();

private:
    std::string listedFolder_;
};

// The folder chooser: only its browse button shows. It opens the folder dialog preselecting the folder
// accepted last (or the start folder "UserPath"; where that names no folder, the user's pictures or home),
// hands an accepted folder to the accept handler and then remembers it.
class FolderChooser final : public QToolButton {
    Q_OBJECT

public:
    static constexpr const char* kStartFolder = "UserPath";

    // The modal folder dialog: given the parent and the folder to preselect, the chosen folder or nothing
    // when cancelled. Replaceable so that tests never open a modal dialog.
    using FolderDialog = std::function<std::optional<QString>(QWidget* parent, const QString& preselected)>;

    explicit FolderChooser(QWidget* parent = nullptr);

    void setFolderDialog(FolderDialog dialog) { dialog_ = std::move(dialog); }
    // Called with the accepted folder, which it may change; the chooser remembers what it leaves there.
    void setAcceptHandler(std::function<void(QString&)> handler) { accept_ = std::move(handler); }
    [[nodiscard]] const QString& rememberedFolder() const { return remembered_; }

    // What a click does: the dialog, then the accept handler, then remembering.
    void browse();

    // Where the dialog opens when neither the remembered folder nor the start folder names a folder: the
    // user's pictures folder, or home where there is none.
    [[nodiscard]] static QString fallbackFolder();

    // The platform's folder dialog: no title of ours, folders only.
    [[nodiscard]] static std::optional<QString> platformFolderDialog(
        QWidget* parent, const QString& preselected);

private:
    FolderDialog dialog_;
    std::function<void(QString&)> accept_;
    QString remembered_;
};

} // namespace kalvisto
