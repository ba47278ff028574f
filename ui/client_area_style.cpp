// The style that pins the client areas of the group box and of the tabbed containers.
#include "ui/client_area_style.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace kalvisto {

namespace {

const char* const kClientSizeProperty = "kalvistoClientSize";

class ClientAreaStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        QRect area = QProxyStyle::subElementRect(element, option, widget);
        const QSize size = clientSize(widget);
        if (element == SE_TabWidgetTabContents && size.isValid()) {
            // Centred across the pane, right below the tabs.
            area = QRect(
                area.left() + (area.width() - size.width()) / 2, area.top(), size.width(), size.height());
        }
        return area;
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
        const QWidget* widget) const override
    {
        QRect area = QProxyStyle::subControlRect(control, option, part, widget);
        const QSize size = clientSize(widget);
        if (control == CC_GroupBox && part == SC_GroupBoxContents && size.isValid()) {
            // The same margin on the left, on the right and below; the title has the rest above.
            const QRect outer = option->rect;
            const int margin = (outer.width() - size.width()) / 2;
            area = QRect(QPoint(outer.left() + margin, outer.bottom() + 1 - margin - size.height()), size);
        }
        return area;
    }

private:
    static QSize clientSize(const QWidget* widget)
    {
        return widget ? widget->property(kClientSizeProperty).toSize() : QSize();
    }
};

} // namespace

QStyle* makeClientAreaStyle(QObject* owner)
{
    auto* style = new ClientAreaStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(owner);
    return style;
}

void pinClientSize(QWidget* container, const layout::ClientSize& client, QStyle* style)
{
    container->setProperty(kClientSizeProperty, QSize(client.width, client.height));
    container->setStyle(style);
}

} // namespace kalvisto
