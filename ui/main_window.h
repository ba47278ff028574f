// The one window of Kalvisto, TForm1: its controls at the places of its layout, its pages and menus, and
// the handlers that every button, list, page change and menu command reaches through the dispatch guard.
// A handler reads its controls, calls the command, applies what comes back and refreshes the folder list.
#pragma once

#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "ui/batch_progress.h"
#include "ui/message_log_view.h"

#include <QMainWindow>

#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPoint;
class QPushButton;
class QStyle;
class QTabWidget;

namespace kalvisto {

class ApercuFeed;
class ApercuPage;
class FolderChooser;
class FolderListBox;
class NameListBox;
class PictureBox;

// Selects the first page of container whose caption is exactly caption, if it is not selected already;
// the container's page-changed handler then runs before this returns. Pages are found by caption only.
void showPage(QTabWidget* container, const QString& caption);
// The caption of the selected page, or the empty text.
[[nodiscard]] QString activePage(const QTabWidget* container);

class TForm1 final : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window as it stands at start-up, then runs FormCreate. Each batch the window runs reports
    // to a progress dialog made by makeProgress; without one, the dialog of the program itself.
    explicit TForm1(BatchProgressFactory makeProgress = {});
    ~TForm1() override;

    // How many threads read the dates of a sort by date taken: 0, one per core. On one thread the sort
    // reports to its dialog at every step, whatever the machine's load, which a test of its "Interrompre"
    // needs; on several, a short sort may end before its dialog hears from it.
    void setSortThreads(unsigned threads) { sortThreads_ = threads; }

    // The handlers, under the names of the layout; each ignores its sender.
    void ButtonAjouterSelectionClick(QObject* Sender = nullptr);
    void ButtonNumeroteClick(QObject* Sender = nullptr);
    void ButtonNumeroteDefaireClick(QObject* Sender = nullptr);
    void ButtonPermuteClick(QObject* Sender = nullptr);
    void ButtonRetirerSelectionClick(QObject* Sender = nullptr);
    void ButtonDefaireClick(QObject* Sender = nullptr);
    void ButtonRenommerClick(QObject* Sender = nullptr);
    // Value is the folder the user accepted; the chooser remembers what is left in it.
    void DirectoryEdit1AcceptDirectory(QObject* Sender, QString& Value);
    void FileListBox1SelectionChange(QObject* Sender = nullptr, bool User = true);
    void FormCreate(QObject* Sender = nullptr);
    void MenuItemAProposClick(QObject* Sender = nullptr);
    void MenuItemNumeroteClick(QObject* Sender = nullptr);
    void MenuItemRenommeClick(QObject* Sender = nullptr);
    void MenuQuitterClick(QObject* Sender = nullptr);
    // The context menu of the source list.
    void MenuItemTrierParDateClick(QObject* Sender = nullptr);
    void MenuItemTrierParNomClick(QObject* Sender = nullptr);
    void MenuItemTrierParNomNumeriqueClick(QObject* Sender = nullptr);
    void MenuItemInverserClick(QObject* Sender = nullptr);
    // The selected entries of From were dropped on the source list before its entry at position Before:
    // from the source list itself they move there; from the folder list they are appended, as
    // "Ajouter la sélection à la source" appends them.
    void FileListBoxSelectionDragDrop(QObject* Sender, const NameListBox* From, std::size_t Before);
    // The folder list's context menu: the selection of one type of file, offered over an entry, and the way
    // back of ".temp" names, offered only while the listed folder holds names ending in ".temp".
    void FileListBox1ContextPopup(QObject* Sender, const QPoint& MousePos);
    void MenuItemRendreTempClick(QObject* Sender = nullptr);
    // Selects every file of the folder list with the extension of the entry the menu was opened over.
    void MenuItemSelectionnerExtensionClick(QObject* Sender = nullptr);
    void NotebookOngletsPageChanged(QObject* Sender = nullptr);
    // Runs the command held in CmdRen into MemoRenommeMessages as a new command: should it rename nothing,
    // CmdRen and "Défaire" go back to the command they undid before.
    void ExeCmdRen();

    // Directly on the window's client area.
    PictureBox* Image1;
    QGroupBox* GroupBox1;
    FolderListBox* FileListBox1;
    QTabWidget* NotebookOnglets;

    // Inside GroupBox1.
    QLabel* TextDossier;
    FolderChooser* DirectoryEdit1;
    QPlainTextEdit* MemoDossier;

    // The pages of NotebookOnglets.
    QWidget* PageNumerote;
    QWidget* PageRenomme;

    // On PageNumerote.
    QLabel* Label1;
    QLabel* Label4;
    NameListBox* FileListBoxSelection;
    QPushButton* ButtonRetirerSelection;
    QLabel* StaticText2;
    QLabel* LENRDebutNomLabel;
    QLineEdit* LENRDebutNom;
    QLabel* LENRValIniLabel;
    QLineEdit* LENRValIni;
    QLabel* LENRFinNomLabel;
    QLineEdit* LENRFinNom;
    QPushButton* ButtonNumerote;
    QTabWidget* NotebookNumerote;
    QPushButton* ButtonAjouterSelection;
    QPushButton* ButtonNumeroteDefaire;
    QComboBox* ComboNRNbChifr;
    QPushButton* ButtonPermute;

    // The pages of NotebookNumerote.
    QWidget* PageNumeroteAide;
    QPlainTextEdit* MemoNumeroteAide;
    QWidget* PageNumeroteMessages;
    QPlainTextEdit* MemoNumeroteMessages;

    // After the pages above: what a press of "Numéroter la source" would do, before it.
    ApercuPage* PageNumeroteApercu;

    // On PageRenomme.
    QLabel* Label2;
    QLabel* Label3;
    QLabel* EditDebut1Label;
    QLineEdit* EditDebut1;
    QLabel* StaticText1;
    QLabel* EditValIni1Label;
    QLineEdit* EditValIni1;
    QLabel* EditValFin1Label;
    QLineEdit* EditValFin1;
    QLabel* EditFin1Label;
    QLineEdit* EditFin1;
    QLabel* EditDebut2Label;
    QLineEdit* EditDebut2;
    QLabel* EditValIni2Label;
    QLineEdit* EditValIni2;
    QLabel* EditFin2Label;
    QLineEdit* EditFin2;
    QPushButton* ButtonRenommer;
    QPushButton* ButtonDefaire;
    QTabWidget* NotebookRenommeAide;
    QComboBox* ComboNbChifr1;
    QComboBox* ComboNbChifr2;
    // The regrets list is never shown, so it is no control: the old names of the last numbering, and the
    // files it renamed, known by their identities.
    Regrets FileListBoxRegrets;

    // The pages of NotebookRenommeAide.
    QWidget* PageRenommeExemple;
    QPlainTextEdit* MemoRenommeExemple;
    QWidget* PageRenommeMessages;
    QPlainTextEdit* MemoRenommeMessages;
    QWidget* PageAPropos;
    QPlainTextEdit* MemoAPropos;
    // After the pages above: what a press of "Renommer" would do, before it.
    ApercuPage* PageRenommeApercu;
    // Keeps both pages "Aperçu" up to date with the fields, the source list and the folder.
    ApercuFeed* apercuFeed = nullptr;

    // The context menu of the source list, opened over it.
    QMenu* PopupMenuSource;
    QAction* MenuItemTrierParDate;
    QAction* MenuItemTrierParNom;
    QAction* MenuItemTrierParNomNumerique;
    QAction* MenuItemInverser;
    // Checkable, off at start, for the run only: "Numéroter la source" numbers each entry's companions too.
    QAction* MenuItemCompagnons;

    // The menu bar.
    QMenuBar* MainMenu1;
    QMenu* MemuFichier;
    QAction* MenuQuitter;
    QAction* MenuItemNumerote;
    QAction* MenuItemRenomme;
    QAction* MenuItemAPropos;
    // The folder list's context menu.
    QMenu* PopupFileListBox1;
    QAction* MenuItemSelectionnerExtension;
    QAction* MenuItemRendreTemp;

    // The working folder as the bytes that name it, empty until one is accepted.
    [[nodiscard]] const std::string& workingFolder() const { return workingFolder_; }

    // The last pattern renaming and the last numbering, for their undos.
    TCmdRen CmdRen;
    TRegretsNumerote RegretsNumerote;

private:
    void buildClientArea();
    void buildPageNumerote();
    void buildPageRenomme();
    void buildMenuBar();
    void buildSourceMenu();
    // The pages "Aperçu" and what keeps them up to date (ui/apercu.cpp).
    void buildApercu();
    void chainTabOrder();
    void connectHandlers();

    // What "Défaire" of page "Numérote" gives back after a press of "Numéroter la source" that renamed
    // something: that numbering alone, or, for a press carrying on a stopped one, both parts.
    void keepForUndo(const TRegretsNumerote& record, Regrets regrets, bool carriedOn);

    BatchProgressFactory makeProgress_;
    unsigned sortThreads_ = 0;
    // The folder list's entry under the pointer when its context menu opened.
    std::optional<std::size_t> folderMenuEntry_;
    // The working folder as the bytes its path names it by, turned from the folder dialog's path once: the
    // folder list reads it and the commands rename in it, while MemoDossier only shows it.
    std::string workingFolder_;

    // What "Défaire" of page "Renomme" applies: the last command that renamed something (CmdRen shows it)
    // and which of its numbers it renamed.
    RenommeUndo renommeUndo_;
    // After a numbering stopped with names left in the source: the record that a press of "Numéroter la
    // source" must have to carry it on (the same folder and pattern, the start value moved on).
    std::optional<TRegretsNumerote> numeroteCarryOn_;
    // Keeps the client areas of the group box and the tabbed containers at the layout's sizes.
    QStyle* clientAreaStyle_ = nullptr;
    // The message logs of the two pages, over MemoNumeroteMessages and MemoRenommeMessages.
    std::optional<MessageLogView> numeroteLog_;
    std::optional<MessageLogView> renommeLog_;
};

} // namespace kalvisto
