// The window's layout: every control's place in its parent's client area and the client areas of the
// containers, one table per parent, each in the order in which the layout stores its controls. That is also
// the order in which they are made, so later ones lie above earlier ones.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kalvisto::layout {

// A control's place inside its parent's client area, and its outer size, as the layout stores them.
struct Place {
    const char* name;
    int left, top, width, height;
};

// The client area of a container: the group box's contents below its title, the page area of a tabbed
// container.
struct ClientSize {
    const char* name;
    int width, height;
};

inline constexpr std::array kClientArea {
    Place { "Image1", 8, 80, 392, 168 },
    Place { "GroupBox1", 8, 0, 816, 72 },
    Place { "FileListBox1", 8, 256, 392, 640 },
    Place { "NotebookOnglets", 408, 80, 815, 816 },
};

inline constexpr std::array kGroupBox1 {
    Place { "TextDossier", 14, 0, 784, 17 },
    // A text field 0 wide: only the browse button glued to its right edge shows.
    Place { "DirectoryEdit1", 14, 32, 0, 23 },
    Place { "MemoDossier", 54, 24, 744, 23 },
};

inline constexpr std::array kPageNumerote {
    Place { "Label1", 420, 136, 317, 16 },
    Place { "Label4", 427, 232, 299, 16 },
    Place { "FileListBoxSelection", 4, 80, 408, 640 },
    Place { "ButtonRetirerSelection", 4, 728, 408, 25 },
    Place { "StaticText2", 4, 8, 776, 32 },
    Place { "LENRDebutNom", 420, 64, 232, 23 },
    Place { "LENRValIni", 420, 112, 232, 23 },
    Place { "LENRFinNom", 420, 208, 232, 23 },
    Place { "ButtonNumerote", 420, 256, 232, 25 },
    Place { "NotebookNumerote", 420, 296, 384, 496 },
    Place { "ButtonAjouterSelection", 4, 48, 408, 25 },
    Place { "ButtonNumeroteDefaire", 660, 256, 120, 25 },
    Place { "ComboNRNbChifr", 420, 160, 232, 23 },
    Place { "ButtonPermute", 4, 760, 408, 25 },
};

inline constexpr std::array kPageNumeroteAide { Place { "MemoNumeroteAide", 4, 8, 376, 464 } };
inline constexpr std::array kPageNumeroteMessages { Place { "MemoNumeroteMessages", 4, 8, 368, 464 } };

// FileListBoxRegrets (588, 592, 136, 96) is never shown, so the window holds it as a plain list.
inline constexpr std::array kPageRenomme {
    Place { "Label2", 14, 216, 277, 16 },
    Place { "Label3", 396, 214, 317, 16 },
    Place { "EditDebut1", 14, 68, 224, 23 },
    Place { "StaticText1", 14, 8, 758, 32 },
    Place { "EditValIni1", 14, 124, 224, 23 },
    Place { "EditValFin1", 14, 180, 224, 23 },
    Place { "EditFin1", 14, 296, 224, 23 },
    Place { "EditDebut2", 396, 68, 224, 23 },
    Place { "EditValIni2", 396, 124, 224, 23 },
    Place { "EditFin2", 396, 296, 224, 23 },
    Place { "ButtonRenommer", 14, 336, 224, 25 },
    Place { "ButtonDefaire", 396, 336, 224, 25 },
    Place { "NotebookRenommeAide", 12, 384, 760, 352 },
    Place { "ComboNbChifr1", 14, 238, 224, 23 },
    Place { "ComboNbChifr2", 396, 240, 220, 23 },
};

inline constexpr std::array kPageRenommeExemple { Place { "MemoRenommeExemple", 4, 8, 744, 312 } };
inline constexpr std::array kPageRenommeMessages { Place { "MemoRenommeMessages", 4, 8, 744, 312 } };
inline constexpr std::array kPageAPropos { Place { "MemoAPropos", 4, 8, 744, 312 } };

// The caption labels of the labeled fields, on the field's page, as stored; each takes the size of its text
// and sits kLabelToFieldGap pixels above its field.
inline constexpr std::array kFieldLabels {
    Place { "LENRDebutNomLabel", 420, 45, 196, 16 },
    Place { "LENRValIniLabel", 420, 93, 287, 16 },
    Place { "LENRFinNomLabel", 420, 189, 361, 16 },
    Place { "EditDebut1Label", 14, 49, 156, 16 },
    Place { "EditValIni1Label", 14, 105, 247, 16 },
    Place { "EditValFin1Label", 14, 161, 241, 16 },
    Place { "EditFin1Label", 14, 277, 321, 16 },
    Place { "EditDebut2Label", 396, 49, 196, 16 },
    Place { "EditValIni2Label", 396, 105, 271, 16 },
    Place { "EditFin2Label", 396, 277, 361, 16 },
};

inline constexpr std::array kClientSizes {
    ClientSize { "GroupBox1", 812, 54 },
    ClientSize { "NotebookOnglets", 807, 788 },
    ClientSize { "NotebookNumerote", 376, 468 },
    ClientSize { "NotebookRenommeAide", 752, 324 },
};

// The width of the folder chooser's browse button, whatever geometry its parent gives the chooser.
inline constexpr int kBrowseButtonWidth = 23;
// Between the bottom of a field's caption label and the top of the field.
inline constexpr int kLabelToFieldGap = 3;

// The row of the control name; consteval, so a name missing from its table does not compile.
template <typename Row, std::size_t N>
consteval Row row(const std::array<Row, N>& table, std::string_view name)
{
    for (const auto& entry : table) {
        if (name == entry.name)
            return entry;
    }
    throw "no such control in the table";
}

} // namespace kalvisto::layout
