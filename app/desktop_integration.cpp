// The program's icon, the platform's translations and the run-only settings of Qt's dialogs.
#include "app/desktop_integration.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QString>

#include <memory>

namespace kalvisto {

namespace {

// The icon of every picture file, made at the first request for a picture: that icon then answers this
// one's every question, so the icon is drawn exactly as one made of the files at once would be. Only the
// sizes are known before, since they are the files' own.
class ProgramIconEngine final : public QIconEngine {
public:
    ProgramIconEngine() = default;
    ProgramIconEngine(const ProgramIconEngine& other)
        : QIconEngine(other)
        , loaded_(other.loaded_)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return loaded().pixmap(size / scale, scale, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        // The files hold the normal pictures; any other mode is the loaded icon's to derive.
        if (mode != QIcon::Normal || state != QIcon::Off)
            return loaded().availableSizes(mode, state);
        QList<QSize> sizes;
        for (const int size : kProgramIconSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }

    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("KalvistoProgramIcon"); }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

private:
    QIcon& loaded()
    {
        if (!loaded_) {
            loaded_ = std::make_shared<QIcon>();
            for (const int size : kProgramIconSizes)
                loaded_->addFile(QStringLiteral(":/icons/%1/kalvisto.png").arg(size), QSize(size, size));
        }
        return *loaded_;
    }

    // Shared by the copies Qt makes of the icon, so that the files are decoded once.
    std::shared_ptr<QIcon> loaded_;
};

} // namespace

QIcon programIcon()
{
    return QIcon(new ProgramIconEngine);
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
