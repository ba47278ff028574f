// The font of the window's contents: fixed pitch at the platform's default size, condensed just enough for
// the layout's widest caption to fit the width the layout gave it.
#pragma once

#include <QFont>

class QString;

namespace kalvisto {

// The places of the layout were drawn for a narrower face than the fixed-pitch faces most platforms
// offer: at their own width the longer captions are cut at the edge of their page or run into the
// caption beside them. Condensing the face just enough for the widest caption to fit in width keeps every
// text whole, at the platform's size, and changes nothing where it fits.
[[nodiscard]] QFont condensedToFit(QFont font, const QString& widest, int width);

// The platform's fixed-pitch face at the size of the application's font, condensed to fit widest in width.
[[nodiscard]] QFont contentsFont(const QString& widest, int width);

} // namespace kalvisto
