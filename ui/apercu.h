// The page "Aperçu" of each command page: every new name before the press, with what will keep its name and
// why, kept up to date with the fields, the source list and the folder while the user types. The previews
// are worked out on a thread of their own, so that no keystroke waits for them; the window only hands over
// what it holds and shows the answer that comes back.
#pragma once

#include "commands/preview.h"
#include "commands/source_order.h"

#include <QAbstractTableModel>
#include <QSize>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QTableView;
class QTabWidget;
class QTimer;

namespace kalvisto {

class TForm1;

// The rows of a preview, made only for the rows that are drawn.
class PreviewModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setPreview(std::shared_ptr<const Preview> preview);
    // After a sort by the date taken: the moments it read, shown in a column of their own; none before.
    void setMoments(std::shared_ptr<const TakenMoments> moments);
    [[nodiscard]] const std::shared_ptr<const Preview>& preview() const { return preview_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const Preview> preview_;
    std::shared_ptr<const TakenMoments> moments_;
};

// What the column "État" says of an entry, and the summary line of a whole preview.
[[nodiscard]] QString markText(const Preview& preview, std::uint64_t index);
[[nodiscard]] QString summaryText(const Preview& preview);

// One page "Aperçu": the summary line, and the rows under it.
class ApercuPage final : public QWidget {
    Q_OBJECT

public:
    // Added as the last page of container, whose pages are area large; name names the page, prefix its
    // controls.
    ApercuPage(QTabWidget* container, QSize area, const char* name, const char* prefix);

    void show(std::shared_ptr<const Preview> preview);

    QLabel* summary;
    QTableView* rows;
    PreviewModel* model;
};

// Keeps the pages "Aperçu" of both command pages up to date with the window.
class ApercuFeed final : public QObject {
    Q_OBJECT

public:
    ApercuFeed(TForm1& window, ApercuPage& numerote, ApercuPage& renomme);
    ~ApercuFeed() override;

    // Whether both pages show what the window holds now: nothing asked for is still being worked out.
    [[nodiscard]] bool upToDate() const;
    // The moments a sort by the date taken read, for page "Numérote"; kept until another folder is chosen.
    void setMoments(TakenMoments moments);

Q_SIGNALS:
    // A page now shows a new preview.
    void shown();

private:
    enum class Command { Numerote, Renomme };
    struct Request {
        std::uint64_t serial = 0;
        std::uint64_t folderSerial = 0;
        std::optional<NumeroteFields> numerote;
        std::shared_ptr<const std::vector<std::string>> source;
        std::shared_ptr<const std::vector<std::string>> companionsFrom;
        std::optional<RenommerFields> renomme;
    };

    void watch();
    void ask(Command command);
    void sendAsked();
    void work();
    void showAnswer(Command command, std::uint64_t serial, std::shared_ptr<const Preview> preview);

    TForm1& window_;
    ApercuPage& numerote_;
    ApercuPage& renomme_;
    QTimer* coalesce_;
    bool askNumerote_ = false;
    bool askRenomme_ = false;
    bool sourceChanged_ = true;
    std::shared_ptr<const std::vector<std::string>> source_;
    bool folderNamesChanged_ = true;
    std::shared_ptr<const std::vector<std::string>> folderNames_;
    std::uint64_t folderSerial_ = 1;
    std::string momentsFolder_; // the working folder the moments were read in
    std::uint64_t serial_ = 0;
    std::uint64_t numeroteAsked_ = 0, numeroteShown_ = 0;
    std::uint64_t renommeAsked_ = 0, renommeShown_ = 0;

    // Shared with the worker, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::optional<Request> numeroteRequest_;
    std::optional<Request> renommeRequest_;
    std::thread worker_;
};

} // namespace kalvisto
