// Fitting the window's fixed-pitch face to the layout's widest caption.
#include "ui/font_fitting.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace kalvisto {

namespace {

// How far the face may be condensed: narrower than half its width, letters stop being legible.
constexpr int kNarrowestStretch = 50;

} // namespace

QFont condensedToFit(QFont font, const QString& widest, int width)
{
    const int natural = QFontMetrics(font).horizontalAdvance(widest);
    if (natural <= width || natural <= 0)
        return font;
    int stretch = std::max(kNarrowestStretch, 100 * width / natural);
    for (;; --stretch) {
        font.setStretch(stretch);
        if (stretch == kNarrowestStretch || QFontMetrics(font).horizontalAdvance(widest) <= width)
            return font;
    }
}

QFont contentsFont(const QString& widest, int width)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont standard = QApplication::font();
    if (standard.pointSizeF() > 0)
        fixed.setPointSizeF(standard.pointSizeF());
    else
        fixed.setPixelSize(standard.pixelSize());
    fixed.setFixedPitch(true);
    fixed.setStyleHint(QFont::TypeWriter);
    return condensedToFit(fixed, widest, width);
}

} // namespace kalvisto
