// The client areas of the window's containers, kept at the sizes of the layout: the group box's contents
// below its title and the page area of each tabbed container, whatever height the platform's style gives
// to titles and tabs, so that the pages have the room the layout planned.
#pragma once

#include "ui/layout.h"
#include "ui/placing.h"

#include <QSize>

class QObject;
class QStyle;
class QWidget;

namespace kalvisto {

// The platform's style with the client areas of the containers that carry a client size pinned to it;
// owned by owner, which must outlive the containers that use it.
[[nodiscard]] QStyle* makeClientAreaStyle(QObject* owner);

// Gives container the client size that style keeps it at.
void pinClientSize(QWidget* container, const layout::ClientSize& client, QStyle* style);

// A container whose client area the layout fixes: the style keeps it at that size.
template <typename Container>
Container* placeContainer(
    QWidget* parent, const layout::Place& at, const layout::ClientSize& client, QStyle* style)
{
    auto* container = place<Container>(parent, at);
    pinClientSize(container, client, style);
    return container;
}

} // namespace kalvisto
