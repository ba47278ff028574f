// What makes Kalvisto a program of the desktop it runs on, beyond its window: its own icon, the platform's
// dialogs in the user's language, and nothing of theirs left on disk.
#pragma once

#include <QTemporaryDir>
#include <QTranslator>

class QIcon;
class QLocale;

namespace kalvisto {

// The sizes the program's icon is drawn at, in pixels, as the build lists them.
inline constexpr int kProgramIconSizes[] = { KALVISTO_ICON_SIZES };

// The program's icon, drawn at each of its sizes. Raster sizes rather than the SVG drawing, so that the
// program needs no image plugin to show it. The pictures are decoded when something first draws the icon
// or asks for a picture of it: most platforms never do for a window (they show the desktop entry's icon),
// and decoding all of them at start-up cost a tenth of the time to the first painted window.
[[nodiscard]] QIcon programIcon();

// Qt's own translations for a locale, installed in the application for as long as this object lives:
// they give the platform's folder dialog the user's language. The program's own texts are literals in
// French and pass through no translation, so they stay as they are whatever the locale.
class PlatformTranslation final {
public:
    explicit PlatformTranslation(const QLocale& locale);

    // False when Qt has no translation for the locale (C, English, or the translations not installed):
    // the dialogs then keep Qt's own English.
    [[nodiscard]] bool loaded() const { return loaded_; }

private:
    QTranslator translator_;
    bool loaded_ = false;
};

// Qt's own folder dialog writes what it remembers (its history, the last folder visited, its sidebar) into
// the user's settings, ~/.config/QtProject.conf, every time it closes. The program keeps no stored state: for
// as long as this object lives, Qt's user-scope settings go to a private temporary folder instead, removed
// with it, so the dialog remembers for the run only. Make it before anything reads settings.
class RunOnlySettings final {
public:
    RunOnlySettings();

private:
    QTemporaryDir folder_;
};

} // namespace kalvisto
