// Kalvisto: one window, Form1, and the event loop until it is closed.
#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kalvisto::TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
