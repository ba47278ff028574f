// The window on a screen smaller than its layout: its client area scrolls inside the window, every control
// keeping its place and size, and the window opens no larger than the screen's free area.
#pragma once

class QMainWindow;
class QScrollArea;
class QWidget;

namespace kalvisto {

// A frameless scroll area holding client at its own fixed size; it shows scroll bars only where the window
// is smaller than client.
[[nodiscard]] QScrollArea* scrollingClientArea(QWidget* client);

// Shrinks window, placed and sized as its layout wants, to the free area of its screen where that is
// smaller, so that its frame and menu bar stay on the screen.
void fitToScreen(QMainWindow& window);

} // namespace kalvisto
