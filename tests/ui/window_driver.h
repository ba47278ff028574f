// Drives the real window as the user would: clicks on buttons, rows, tabs and the menu bar, folders
// accepted through the chooser's button with the folder dialog answered, the error dialog answered OK.
#pragma once

#include "ui/dispatch.h"
#include "ui/main_window.h"
#include "ui/name_list_box.h"
#include "ui/working_folder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kalvisto::testing {

inline QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline void click(QAbstractButton* button)
{
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// A click on the row that shows name (bytes, as the file system gave it).
inline void clickRow(
    NameListBox* list, const std::string& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const std::vector<std::string>& names = list->names();
    const auto found = std::find(names.begin(), names.end(), name);
    QVERIFY2(found != names.end(), name.c_str());
    const QModelIndex index = list->model()->index(static_cast<int>(found - names.begin()), 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
}

inline void clickTab(QTabWidget* container, const QString& caption)
{
    QTabBar* tabs = container->tabBar();
    for (int index = 0; index < tabs->count(); ++index) {
        if (tabs->tabText(index) == caption) {
            QVERIFY(tabs->isVisible());
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no tab ") + caption));
}

// A click on a command of the menu bar itself.
inline void clickMenuBar(QMenuBar* bar, QAction* action)
{
    const QRect place = bar->actionGeometry(action);
    QVERIFY(place.isValid());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, place.center());
}

// The folder dialog answered with folder, then the chooser's button clicked.
inline void acceptFolder(TForm1& window, const std::string& folder)
{
    const QString answer = fromUtf8(folder);
    window.DirectoryEdit1->setFolderDialog(
        [answer](QWidget*, const QString&) -> std::optional<QString> { return answer; });
    QTest::mouseClick(window.DirectoryEdit1, Qt::LeftButton);
}

// The lines of a message log, its final line break taken off.
// The fields of page "Renomme", texts as typed and digit counts as picked (1 to 9).
inline void fillRenomme(TForm1& window, const std::string& debut1, const std::string& valIni1,
    const std::string& valFin1, int nbChi1, const std::string& fin1, const std::string& debut2,
    const std::string& valIni2, int nbChi2, const std::string& fin2)
{
    window.EditDebut1->setText(fromUtf8(debut1));
    window.EditValIni1->setText(fromUtf8(valIni1));
    window.EditValFin1->setText(fromUtf8(valFin1));
    window.ComboNbChifr1->setCurrentIndex(nbChi1 - 1);
    window.EditFin1->setText(fromUtf8(fin1));
    window.EditDebut2->setText(fromUtf8(debut2));
    window.EditValIni2->setText(fromUtf8(valIni2));
    window.ComboNbChifr2->setCurrentIndex(nbChi2 - 1);
    window.EditFin2->setText(fromUtf8(fin2));
}

// The fields of page "Numérote".
inline void fillNumerote(
    TForm1& window, const std::string& debut, const std::string& valIni, int nbChi, const std::string& fin)
{
    window.LENRDebutNom->setText(fromUtf8(debut));
    window.LENRValIni->setText(fromUtf8(valIni));
    window.ComboNRNbChifr->setCurrentIndex(nbChi - 1);
    window.LENRFinNom->setText(fromUtf8(fin));
}

inline QStringList logLines(const QPlainTextEdit* log)
{
    QString text = log->toPlainText();
    if (text.isEmpty())
        return {};
    if (!text.endsWith(QLatin1Char('\n')))
        return { QStringLiteral("<no final line break>"), text };
    text.chop(1);
    return text.split(QLatin1Char('\n'));
}

inline QStringList shownNames(const NameListBox* list)
{
    QStringList shown;
    for (const auto& name : list->names())
        shown.append(fromUtf8(name));
    return shown;
}

// While it lives, the error dialog is answered OK and its texts are kept.
class AnswerErrorsOk {
public:
    AnswerErrorsOk()
    {
        setErrorDialogAnswer([this](const QString& caption, const QString& text) {
            captions.append(caption);
            texts.append(text);
            return ErrorAnswer::Ok;
        });
    }
    ~AnswerErrorsOk() { setErrorDialogAnswer({}); }
    AnswerErrorsOk(const AnswerErrorsOk&) = delete;
    AnswerErrorsOk& operator=(const AnswerErrorsOk&) = delete;

    QStringList captions;
    QStringList texts;
};

} // namespace kalvisto::testing
