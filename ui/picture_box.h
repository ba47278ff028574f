// Image1: previews a JPEG picture scaled to fit the box, keeping its proportions, from the top-left corner.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

#include <string>

namespace kalvisto {

class PictureBox final : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    // Decodes the JPEG file at path (bytes, as the file system names it) and shows it. On failure throws
    // std::runtime_error with the decoder's message, or "Unable to open file "<path>"" when the file cannot
    // be opened, and keeps showing what it showed. The file is closed before this returns.
    void loadFromFile(const std::string& path);
    // Drops the picture; the box shows the window's background.
    void clear();

    [[nodiscard]] bool hasPicture() const { return !picture_.isNull(); }
    // The full size of the shown picture, from which the drawn size is computed.
    [[nodiscard]] QSize pictureSize() const { return fullSize_; }
    // The size the picture is held at: the decoder's output at the smallest scale that covers the drawn size.
    [[nodiscard]] QSize decodedSize() const { return picture_.size(); }

    // The size a picture of size picture is drawn at inside a box of size box: the box's width, or its
    // height when that would be too tall, rounded down.
    [[nodiscard]] static QSize drawnSize(QSize box, QSize picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QSize fullSize_;
    // picture_ scaled to the drawn size, made at the first paint after a load or a change of size.
    QImage scaled_;
};

} // namespace kalvisto
