// The one rule for showing bytes as text. A file name need not be UTF-8, and a name the user cannot read,
// or two names that look alike, would make the wrong file the one picked.
#include "ui/shown_text.h"

#include <QByteArrayView>
#include <QDir>

#include <cstddef>

namespace kalvisto {

namespace {

// The length of the well-formed UTF-8 sequence that starts at position, or 0 when the byte there starts
// none: a stray continuation byte, a truncated sequence, an overlong form, a surrogate, or a code point
// beyond U+10FFFF.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t position)
{
    const auto byteAt = [bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byteAt(position);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        smallest = 0x80;
    } else if ((lead & 0xF0u) == 0xE0u) {
        length = 3;
        codePoint = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - position < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byteAt(position + k);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString shownText(std::string_view bytes)
{
    const QByteArrayView whole(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (whole.isValidUtf8())
        return QString::fromUtf8(whole);
    QString shown;
    shown.reserve(whole.size());
    std::size_t runStart = 0;
    std::size_t position = 0;
    const auto flushRun = [&] {
        if (position > runStart)
            shown.append(
                QString::fromUtf8(bytes.data() + runStart, static_cast<qsizetype>(position - runStart)));
    };
    while (position < bytes.size()) {
        const std::size_t length = utf8SequenceLength(bytes, position);
        if (length != 0) {
            position += length;
            continue;
        }
        flushRun();
        shown.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[position]))));
        ++position;
        runStart = position;
    }
    flushRun();
    return shown;
}

QString shownPath(std::string_view bytes)
{
    return QDir::toNativeSeparators(shownText(bytes));
}

} // namespace kalvisto
