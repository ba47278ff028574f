// The program's icon, the platform's translations and the run-only settings of Qt's dialogs.
#include "app/desktop_integration.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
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

RunOnlySettings::RunOnlySettings()
    : folder_(QDir::tempPath() + QStringLiteral("/kalvisto-settings-XXXXXX"))
{
    // Without a temporary folder there is nowhere else to send them; the settings stay where Qt keeps them.
    if (!folder_.isValid())
        return;
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, folder_.path());
}

} // namespace kalvisto
