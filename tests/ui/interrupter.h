// Presses "Interrompre" in a batch's or a sort's progress dialog, the way the user does, and counts the
// dialogs that showed.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace kalvisto::testing {

// While it lives, counts the progress dialogs that show; once armed, clicks "Interrompre" as soon as one is
// visible, once, and keeps the text the dialog showed then.
class Interrupter : public QObject {
public:
    explicit Interrupter(QWidget* window)
        : window_(window)
    {
        qApp->installEventFilter(this);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            for (auto* dialog : window_->findChildren<QProgressDialog*>()) {
                if (!dialog->isVisible())
                    continue;
                if (auto* button = dialog->findChild<QPushButton*>()) {
                    label = dialog->labelText();
                    QTest::mouseClick(button, Qt::LeftButton);
                    ++clicks;
                    timer_.stop();
                }
            }
        });
    }
    Interrupter(const Interrupter&) = delete;
    Interrupter& operator=(const Interrupter&) = delete;
    ~Interrupter() override { qApp->removeEventFilter(this); }

    void arm() { timer_.start(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched))
            ++shown;
        return false;
    }

    int shown = 0;
    int clicks = 0;
    QString label;

private:
    QWidget* window_;
    QTimer timer_;
};

} // namespace kalvisto::testing
