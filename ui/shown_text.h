// How bytes are shown as text, wherever the window shows a file name or something that may hold one: the
// rows of the lists, the message log, the folder text, the error dialog, and the window's own texts.
#pragma once

#include <QString>

#include <string_view>

namespace kalvisto {

// Valid UTF-8 as it is; anything else has its well-formed runs decoded and each other byte read as
// Latin-1, which is what names written under a legacy 8-bit encoding most often were, so that the text
// stays legible and two different names never show the same replacement character.
[[nodiscard]] QString shownText(std::string_view bytes);

// A path shown as the platform writes it (backslashes on Windows, whatever separators the bytes hold); the
// bytes the engine uses stay as they are.
[[nodiscard]] QString shownPath(std::string_view bytes);

} // namespace kalvisto
