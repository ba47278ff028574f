// Image1: the picture is decoded at the smallest scale that still covers the size it is drawn at, scaled
// smoothly once to that size, and drawn from the box's top-left corner over the window's background.
#include "ui/picture_box.h"

#include "ui/jpeg_decoder.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <cstdint>

namespace kalvisto {

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    // Wherever the picture does not reach, the box shows the window's background.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
}

void PictureBox::loadFromFile(const std::string& path)
{
    const QSize box = size();
    // Only on success does anything of the box change.
    DecodedPicture decoded = decodeJpeg(path, [box](QSize full) { return drawnSize(box, full); });
    picture_ = std::move(decoded.image);
    fullSize_ = decoded.fullSize;
    scaled_ = QImage();
    update();
}

void PictureBox::clear()
{
    picture_ = QImage();
    fullSize_ = QSize();
    scaled_ = QImage();
    update();
}

QSize PictureBox::drawnSize(QSize box, QSize picture)
{
    if (box.isEmpty() || picture.isEmpty())
        return { 0, 0 };
    // In 64 bits: a side times a side overflows an int long before a picture or a box is absurd.
    const std::int64_t boxWidth = box.width();
    const std::int64_t boxHeight = box.height();
    const std::int64_t width = picture.width();
    const std::int64_t height = picture.height();
    const std::int64_t drawnHeight = height * boxWidth / width;
    if (drawnHeight > boxHeight)
        return { static_cast<int>(width * boxHeight / height), static_cast<int>(boxHeight) };
    return { static_cast<int>(boxWidth), static_cast<int>(drawnHeight) };
}

void PictureBox::paintEvent(QPaintEvent* /*event*/)
{
    if (picture_.isNull())
        return;
    const QSize drawn = drawnSize(size(), fullSize_);
    if (drawn.isEmpty())
        return;
    // Smooth scaling costs milliseconds, so it is done once for each picture and each size of the box, not
    // on every paint.
    if (scaled_.size() != drawn)
        scaled_ = picture_.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(this);
    painter.drawImage(0, 0, scaled_);
}

} // namespace kalvisto
