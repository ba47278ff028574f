// The program's icon and the platform's translations.
#include "app/desktop_integration.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>

namespace kalvisto {

QIcon programIcon()
{
    // The sizes of the icon theme's folders, so that the window and the desktop entry show the same pictures.
    static constexpr int kSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };
    QIcon icon;
    for (const int size : kSizes)
        icon.addFile(QStringLiteral(":/icons/%1/kalvisto.png").arg(size), QSize(size, size));
    return icon;
}

PlatformTranslation::PlatformTranslation(const QLocale& locale)
{
    // Only the catalogue of Qt's base widgets: the folder dialog and the standard buttons come from there,
    // and the program uses no other Qt module that shows a text.
    loaded_ = translator_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(&translator_);
}

} // namespace kalvisto
