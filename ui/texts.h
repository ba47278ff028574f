// Every text the window shows, in French, as UTF-8: captions, labels, the help, the example and the about
// text, and the few texts of our own (the progress of a long batch and its interruption).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvisto::texts {

// The window and its menu bar.
extern const std::string_view kWindowCaption;
extern const std::string_view kMenuFichier;
extern const std::string_view kMenuQuitter;
extern const std::string_view kMenuItemNumerote;
extern const std::string_view kMenuItemRenomme;
extern const std::string_view kMenuItemAPropos;
extern const std::string_view kMenuItemRendreTemp;
extern const std::string_view kMenuItemSelectionnerExtension;
// The start-up question about a batch cut short, and its answers.
extern const std::string_view kRecoveryTitle;
extern const std::string_view kRecoveryIntro;
extern const std::string_view kRecoveryFolder;
extern const std::string_view kRecoveryCommand;
extern const std::string_view kRecoveryFinish;
extern const std::string_view kRecoveryGiveBack;
extern const std::string_view kJournalSetAside;

// The captions of the pages, by which the pages are found.
extern const std::string_view kPageNumerote;
extern const std::string_view kPageRenomme;
extern const std::string_view kPageAide;
extern const std::string_view kPageMessages;
extern const std::string_view kPageExemple;
extern const std::string_view kPageAPropos;

// The group box "Dossier".
extern const std::string_view kGroupBox1;
extern const std::string_view kTextDossier;

// Page "Numérote".
extern const std::string_view kLabel1;
extern const std::string_view kLabel4;
extern const std::string_view kButtonRetirerSelection;
extern const std::string_view kStaticText2;
extern const std::string_view kLENRDebutNomLabel;
extern const std::string_view kLENRValIniLabel;
extern const std::string_view kLENRFinNomLabel;
extern const std::string_view kLENRFinNomToolTip;
extern const std::string_view kButtonNumerote;
extern const std::string_view kButtonAjouterSelection;
extern const std::string_view kButtonNumeroteDefaire;
extern const std::string_view kButtonPermute;

// Page "Renomme".
extern const std::string_view kLabel2;
extern const std::string_view kLabel3;
extern const std::string_view kEditDebut1Label;
extern const std::array<std::string_view, 2> kStaticText1Lines;
extern const std::string_view kEditValIni1Label;
extern const std::string_view kEditValFin1Label;
extern const std::string_view kEditFin1Label;
extern const std::string_view kEditDebut2Label;
extern const std::string_view kEditValIni2Label;
extern const std::string_view kEditFin2Label;
extern const std::string_view kButtonRenommer;
extern const std::string_view kButtonDefaire;
// What the three number fields of page "Renomme" hold at start.
extern const std::string_view kInitialNumber;

// The items of the digit-count lists, and the one picked at start.
extern const std::array<std::string_view, 9> kDigitCounts;
inline constexpr int kDigitCountAtStart = 2; // "3"

// The long texts of the inner pages, line by line.
extern const std::array<std::string_view, 43> kHelpLines;
extern const std::array<std::string_view, 22> kExampleLines;
// The about text: its lines name the tools this build was really made with, so they are put together when
// the program is compiled.
[[nodiscard]] std::array<std::string, 11> aboutLines();

// A long batch: the progress dialog's texts. (The line after a stopped batch is the commands'.)
extern const std::string_view kProgressInterrupt;
// The label of the progress dialog: the phase, then how many entries of the phase are done out of how many.
[[nodiscard]] std::string progressLabel(bool phaseTwo, std::uint64_t done, std::uint64_t total);
// Written on the standard error when the program ends because its display went away during a batch.
extern const std::string_view kDisplayLostLine;
// The context menu of the source list, and the label of the progress dialog while a sort reads the dates of
// done of its total files.
extern const std::string_view kMenuItemTrierParDate;
extern const std::string_view kMenuItemTrierParNom;
extern const std::string_view kMenuItemTrierParNomNumerique;
extern const std::string_view kMenuItemInverser;
// The source list's tooltip: what its context menu does.
extern const std::string_view kFileListBoxSelectionToolTip;
extern const std::string_view kMenuItemCompagnons;
[[nodiscard]] std::string sortProgressLabel(std::uint64_t done, std::uint64_t total);

} // namespace kalvisto::texts
