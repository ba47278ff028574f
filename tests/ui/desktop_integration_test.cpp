// The program on its desktop: Qt's own translations as main installs them give the folder dialog the
// locale's language, while the window's own texts and the error dialog's buttons stay as they are; the
// program's icon at every size of the icon theme; and a run that chooses a folder leaves the user's home as
// it was.
#include "app/desktop_integration.h"

#include "tests/support/temp_folder.h"
#include "ui/dispatch.h"
#include "ui/main_window.h"
#include "ui/working_folder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// Every text that a window shows of its own, each with the name of the object that shows it.
QStringList shownTexts(const QWidget& window)
{
    QStringList texts { window.windowTitle() };
    for (const QObject* object : window.findChildren<QObject*>()) {
        const QString at = object->objectName() + QLatin1String(": ");
        if (const auto* button = qobject_cast<const QAbstractButton*>(object))
            texts << at + button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(object))
            texts << at + label->text();
        else if (const auto* field = qobject_cast<const QLineEdit*>(object))
            texts << at + field->text() + QLatin1Char('|') + field->placeholderText();
        else if (const auto* box = qobject_cast<const QPlainTextEdit*>(object))
            texts << at + box->toPlainText();
        else if (const auto* group = qobject_cast<const QGroupBox*>(object))
            texts << at + group->title();
        else if (const auto* menu = qobject_cast<const QMenu*>(object))
            texts << at + menu->title();
        else if (const auto* action = qobject_cast<const QAction*>(object))
            texts << at + action->text();
        else if (const auto* list = qobject_cast<const QComboBox*>(object)) {
            for (int index = 0; index < list->count(); ++index)
                texts << at + list->itemText(index);
        } else if (const auto* container = qobject_cast<const QTabWidget*>(object)) {
            for (int index = 0; index < container->count(); ++index)
                texts << at + container->tabText(index);
        }
    }
    return texts;
}

// Every entry under a folder, hidden ones too, by its relative path: its kind, its permissions and, for a
// file, its bytes; for a link, its target.
std::map<QString, QByteArray> treeOf(const QString& root)
{
    std::map<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray entry = QByteArray::number(static_cast<int>(info.permissions()), 16);
        if (info.isSymLink()) {
            entry += " link " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            entry += " folder";
        } else {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                entry += " unreadable";
            entry += " file " + file.readAll();
        }
        tree[QDir(root).relativeFilePath(info.filePath())] = entry;
    }
    return tree;
}

// The child process of homeStaysAsItWas, set up as main sets the program up: a run that opens Qt's own folder
// dialog (not the platform's native one), has it accept folder as a user would, and quits.
int chooseFolderAndQuit(const QString& folder)
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    const kalvisto::RunOnlySettings settings;
    kalvisto::TForm1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    // Once the dialog is up: the folder is typed in, and the accept button clicked as soon as the dialog has
    // looked the folder up and enabled it.
    bool answered = false;
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        const auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
        QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (accept == nullptr || !dialog->isVisible()) {
            QTimer::singleShot(10, answer);
            return;
        }
        // Typed into the dialog's name field, as a user may.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name != nullptr && name->text() != folder)
            name->setText(folder);
        if (!accept->isEnabled()) {
            QTimer::singleShot(10, answer);
            return;
        }
        accept->click();
        answered = true;
    };
    QTimer::singleShot(0, answer);
    window.DirectoryEdit1->click();
    return answered && window.FileListBox1->listedFolder() == folder.toStdString() ? 0 : 3;
}

} // namespace

class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void folderDialogSpeaksTheLocale_data();
    void folderDialogSpeaksTheLocale();
    void windowTextsStayAsTheyAre();
    void errorDialogButtonsStayEnglish_data();
    void errorDialogButtonsStayEnglish();
    void iconAtEverySizeOfTheTheme();
    void homeStaysAsItWasAfterTheFolderDialog();

private:
    // The dialogs these tests open write nothing into the home of whoever runs them either.
    std::unique_ptr<kalvisto::RunOnlySettings> settings_;
};

void DesktopIntegrationTest::initTestCase()
{
    settings_ = std::make_unique<kalvisto::RunOnlySettings>();
    const QDir translations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QVERIFY2(translations.exists(QStringLiteral("qtbase_fr.qm")),
        qPrintable(
            translations.path() + QStringLiteral(" holds no qtbase_fr.qm: install qt6-translations-l10n")));
}

void DesktopIntegrationTest::folderDialogSpeaksTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("lookIn");
    QTest::newRow("fr_FR") << QStringLiteral("fr_FR") << true << QStringLiteral("&Choisir")
                           << QStringLiteral("Annuler") << QStringLiteral("Voir dans :");
    // A French of its own region falls back on the French of the catalogue.
    QTest::newRow("fr_BE") << QStringLiteral("fr_BE") << true << QStringLiteral("&Choisir")
                           << QStringLiteral("Annuler") << QStringLiteral("Voir dans :");
    QTest::newRow("de_DE") << QStringLiteral("de_DE") << true << QStringLiteral("&Auswählen")
                           << QStringLiteral("Abbrechen") << QStringLiteral("Suchen in:");
    QTest::newRow("C") << QStringLiteral("C") << false << QStringLiteral("&Choose")
                       << QStringLiteral("Cancel") << QStringLiteral("Look in:");
}

void DesktopIntegrationTest::folderDialogSpeaksTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, translated);
    QFETCH(QString, accept);
    QFETCH(QString, cancel);
    QFETCH(QString, lookIn);
    const kalvisto::PlatformTranslation translation { QLocale(locale) };
    QCOMPARE(translation.loaded(), translated);

    // Qt's own dialog, as the platform's folder dialog asks it, shown without waiting for an answer.
    QFileDialog dialog;
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    const QPushButton* acceptButton = buttons->button(QDialogButtonBox::Open);
    const QPushButton* cancelButton = buttons->button(QDialogButtonBox::Cancel);
    QVERIFY(acceptButton && cancelButton);
    const auto* lookInLabel = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookInLabel);
    QCOMPARE(acceptButton->text(), accept);
    QCOMPARE(cancelButton->text(), cancel);
    QCOMPARE(lookInLabel->text(), lookIn);
    dialog.close();
}

void DesktopIntegrationTest::windowTextsStayAsTheyAre()
{
    QStringList untranslated;
    {
        const kalvisto::TForm1 window;
        untranslated = shownTexts(window);
    }
    QVERIFY(untranslated.contains(QStringLiteral("ButtonNumerote: Numéroter la source")));

    for (const char* locale : { "fr_FR", "de_DE" }) {
        const kalvisto::PlatformTranslation translation { QLocale(QLatin1String(locale)) };
        QVERIFY(translation.loaded());
        const kalvisto::TForm1 window;
        QCOMPARE(shownTexts(window), untranslated);
    }
}

void DesktopIntegrationTest::errorDialogButtonsStayEnglish_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("fr_FR") << QStringLiteral("fr_FR");
    QTest::newRow("de_DE") << QStringLiteral("de_DE");
    QTest::newRow("C") << QStringLiteral("C");
}

void DesktopIntegrationTest::errorDialogButtonsStayEnglish()
{
    QFETCH(QString, locale);
    const kalvisto::PlatformTranslation translation { QLocale(locale) };
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The dialog's English lines name its buttons, so the buttons must keep those names. The real dialog
    // is answered OK as soon as it is up.
    QStringList buttons;
    std::function<void()> answer = [&buttons, &answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            QTimer::singleShot(0, answer);
            return;
        }
        for (const QAbstractButton* button : box->buttons())
            buttons << button->text();
        box->button(QMessageBox::Ok)->click();
    };
    QTimer::singleShot(0, answer);
    kalvisto::guard(&window, [] { throw std::runtime_error("Boum"); });

    buttons.sort();
    QCOMPARE(buttons, (QStringList { QStringLiteral("Cancel"), QStringLiteral("OK") }));
}

void DesktopIntegrationTest::iconAtEverySizeOfTheTheme()
{
    const QIcon icon = kalvisto::programIcon();
    QCOMPARE(icon.availableSizes().size(), qsizetype(std::size(kalvisto::kProgramIconSizes)));
    for (const int size : kalvisto::kProgramIconSizes) {
        const QSize wanted(size, size);
        QVERIFY2(icon.availableSizes().contains(wanted), qPrintable(QString::number(size)));
        // Drawn at that size, not scaled from another one.
        const QPixmap picture = icon.pixmap(wanted);
        QCOMPARE(picture.size(), wanted);
        QVERIFY(picture.toImage().pixelColor(size / 2, size / 2).alpha() > 0);
    }
}

void DesktopIntegrationTest::homeStaysAsItWasAfterTheFolderDialog()
{
    const kalvisto::testing::TempFolder home;
    home.write(".config/other.conf", "[General]\nkept=1\n");
    home.write(".profile", "# a file of the user\n");
    const kalvisto::testing::TempFolder pictures;
    pictures.write("a.jpg", "A");
    const QString homePath = QString::fromStdString(home.path());
    const auto before = treeOf(homePath);

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), homePath);
    for (const char* variable : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME" })
        environment.remove(QString::fromLatin1(variable));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--choose-folder"), QString::fromStdString(pictures.path()) });
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);

    const auto after = treeOf(homePath);
    for (const auto& [path, entry] : after)
        QVERIFY2(before.count(path) == 1 && before.at(path) == entry,
            qPrintable(path + QStringLiteral(" changed")));
    QCOMPARE(after.size(), before.size());
}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--choose-folder") == 0)
        return chooseFolderAndQuit(QString::fromLocal8Bit(argv[2]));
    DesktopIntegrationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "desktop_integration_test.moc"
