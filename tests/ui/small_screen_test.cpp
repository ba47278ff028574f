// The window on a screen smaller than its layout (the screen and the scale are the test's environment): it
// opens inside the screen's free area, and every control of every page can be scrolled into view at the
// place and size the layout gives it.
#include "ui/layout.h"
#include "ui/main_window.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

using kalvisto::TForm1;

class SmallScreenTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theWindowOpensInsideTheScreen();
    void everyControlCanBeScrolledIntoView();
};

void SmallScreenTest::theWindowOpensInsideTheScreen()
{
    TForm1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect free = window.screen()->availableGeometry();
    // The test is about screens smaller than the layout.
    QVERIFY2(
        free.height() < 897 + 60, qPrintable(QStringLiteral("%1 x %2").arg(free.width()).arg(free.height())));
    QVERIFY2(free.contains(window.frameGeometry()),
        qPrintable(QStringLiteral("frame %1,%2 %3 x %4")
                       .arg(window.frameGeometry().x())
                       .arg(window.frameGeometry().y())
                       .arg(window.frameGeometry().width())
                       .arg(window.frameGeometry().height())));
    // The client area keeps its size; the window shows it through scroll bars.
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("ClientScroll"));
    QVERIFY(scroll);
    QCOMPARE(scroll->widget()->objectName(), QStringLiteral("ClientArea"));
    QCOMPARE(scroll->widget()->size(), QSize(1223, 897));
    QVERIFY(scroll->verticalScrollBar()->isVisible());
}

void SmallScreenTest::everyControlCanBeScrolledIntoView()
{
    TForm1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("ClientScroll"));
    QWidget* client = scroll->widget();
    // The controls straight on the client area are where the layout puts them.
    for (const auto& at : kalvisto::layout::kClientArea) {
        auto* control = client->findChild<QWidget*>(QLatin1String(at.name), Qt::FindDirectChildrenOnly);
        QVERIFY2(control, at.name);
        QCOMPARE(control->geometry(), QRect(at.left, at.top, at.width, at.height));
    }
    int seen = 0;
    for (QWidget* page : { window.PageNumerote, window.PageRenomme }) {
        window.NotebookOnglets->setCurrentWidget(page);
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (control->objectName().isEmpty() || !control->isVisibleTo(client))
                continue;
            const QRect before = control->geometry();
            scroll->ensureWidgetVisible(control, 2, 2);
            QCOMPARE(control->geometry(), before);
            // Its top-left corner, and all of it that its parents let show where it fits, lies inside what
            // the window shows.
            QRect part(control->mapTo(client, QPoint(0, 0)), control->size());
            for (QWidget* parent = control->parentWidget(); parent != client; parent = parent->parentWidget())
                part &= QRect(parent->mapTo(client, QPoint(0, 0)), parent->size());
            const QRect shown(client->mapTo(scroll->viewport(), part.topLeft()), part.size());
            const QRect view = scroll->viewport()->rect();
            QVERIFY2(view.contains(shown.topLeft()), qPrintable(control->objectName()));
            if (shown.width() <= view.width() && shown.height() <= view.height())
                QVERIFY2(view.contains(shown),
                    qPrintable(QStringLiteral("%1 at %2,%3 %4 x %5 in %6 x %7")
                                   .arg(control->objectName())
                                   .arg(shown.x())
                                   .arg(shown.y())
                                   .arg(shown.width())
                                   .arg(shown.height())
                                   .arg(view.width())
                                   .arg(view.height())));
            ++seen;
        }
    }
    QVERIFY(seen > 20);
}

QTEST_MAIN(SmallScreenTest)
#include "small_screen_test.moc"
