// Fitting the window's fixed-pitch face to the layout's widest caption.
#include "ui/font_fitting.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace kalvisto {

namespace {

// How far the face may be condensed: narrower than half its width, letters stop being legible.
constexpr int kNarrowestStretch = 50;

#if defined(_WIN32)
// Qt's fixed-pitch face on Windows is Courier New, which a system need not have (Wine has none, and draws a
// serif face in its place). The first there of the faces every Windows since Vista has, or else the first
// fixed-pitch face the system has that scales smoothly (not a vertical "@" variant of a face).
QString windowsFixedPitchFamily()
{
    for (const char* family : { "Consolas", "Lucida Console", "Courier New" }) {
        const QString name = QString::fromLatin1(family);
        if (QFontDatabase::hasFamily(name))
            return name;
    }
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (!family.startsWith(QLatin1Char('@')) && QFontDatabase::isFixedPitch(family)
            && QFontDatabase::isSmoothlyScalable(family))
            return family;
    }
    return {};
}
#endif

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
#if defined(_WIN32)
    if (const QString family = windowsFixedPitchFamily(); !family.isEmpty())
        fixed.setFamily(family);
#endif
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
