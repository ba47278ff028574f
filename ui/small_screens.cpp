// The window's client area in a scroll area, and the window kept inside its screen.
#include "ui/small_screens.h"

#include <QFrame>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

namespace kalvisto {

QScrollArea* scrollingClientArea(QWidget* client)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ClientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    // The scroll area is no stop of the keyboard order: Tab goes from control to control as before.
    scroll->setFocusPolicy(Qt::NoFocus);
    client->setFixedSize(client->size());
    scroll->setWidget(client);
    return scroll;
}

void fitToScreen(QMainWindow& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    const QRect free = screen->availableGeometry();
    // The frame is not known before the window is shown: the title bar as the style draws one, and a border
    // on each side.
    const int border = window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect frame = window.geometry().adjusted(-border, -title - border, border, border);
    if (free.contains(frame))
        return;
    const int height = std::min(window.height(), free.height() - title - 2 * border);
    // A client area that scrolls up and down needs the vertical scroll bar beside it, not over it.
    const int scrollBar
        = height < window.height() ? window.style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int width = std::min(window.width() + scrollBar, free.width() - 2 * border);
    window.resize(width, height);
    const int left = std::clamp(window.x(), free.left() + border, free.right() - border - width);
    const int top = std::clamp(window.y(), free.top() + title + border, free.bottom() - border - height);
    window.move(left, top);
}

} // namespace kalvisto
