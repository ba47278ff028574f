// Every text of the window, exactly as the user reads it: each long text one literal per line, so that it
// can be checked line by line; blanks at either end of a literal belong to the text.
#include "ui/texts.h"

#include <QtGlobal>

namespace kalvisto::texts {

// clang-format off
const std::string_view kWindowCaption = "Kalvisto";
// The menu bar's captions. "Numérote" and "A propos" repeat the page captions below but are
// separate constants, so editing one leaves the other unchanged.
const std::string_view kMenuFichier = "Fichier";
const std::string_view kMenuQuitter = "Quitter";
const std::string_view kMenuItemNumerote = "Numérote";
const std::string_view kMenuItemRenomme = "Renomme";
const std::string_view kMenuItemAPropos = "A propos";
const std::string_view kMenuItemRendreTemp = "Rendre leur nom aux fichiers .temp";
const std::string_view kMenuItemSelectionnerExtension = "Sélectionner les fichiers de même extension";
const std::string_view kRecoveryTitle = "Renommage interrompu";
// The two literals are joined by the compiler into one string. The blank that ends the first
// literal is the space between its two sentences' words.
const std::string_view kRecoveryIntro
    = "Un renommage a été interrompu avant sa fin, le programme ayant été arrêté. Certains fichiers ont "
      "encore un nom temporaire.";
// Both prefixes end with a blank, so whatever is appended after them stays apart from the colon.
const std::string_view kRecoveryFolder = "Dossier : ";
const std::string_view kRecoveryCommand = "Commande : ";
const std::string_view kRecoveryFinish = "Terminer le renommage";
const std::string_view kRecoveryGiveBack = "Rendre les anciens noms";
// Ends with a colon and a blank, ready for text to be appended directly after it.
const std::string_view kJournalSetAside
    = "Le journal d'un renommage interrompu est illisible ; il a été mis de côté sans être lu : ";

// Pages are found by these captions, so a caption changed here is also the name any lookup of that
// page must then use.
const std::string_view kPageNumerote = "Numérote";
const std::string_view kPageRenomme = "Renomme";
const std::string_view kPageAide = "Aide";
const std::string_view kPageMessages = "Messages";
const std::string_view kPageExemple = "Exemple";
const std::string_view kPageAPropos = "A propos";

const std::string_view kGroupBox1 = "Dossier";
const std::string_view kTextDossier = "Cliquer sur l'icône pour sélectionner le dossier de travail.";

const std::string_view kLabel1 = "Fichier de destination, partie numérique, nombre de chiffres";
const std::string_view kLabel4 = "* signifie que la partie finale est le nom du fichier source.";
const std::string_view kButtonRetirerSelection = "Retirer la sélection de la source";
const std::string_view kStaticText2 = "\"Numérote\" s'applique à une liste de fichiers à renommer, appelée source; le nouveau nom inclut une partie numérique formée d'entiers consécutifs. Il faut sélectionner la source, puis l'ordonner avant de la numéroter.";
const std::string_view kLENRDebutNomLabel = "Fichier de destination, début du nom";
const std::string_view kLENRValIniLabel = "Fichier de destination, partie numérique, valeur initiale";
const std::string_view kLENRFinNomLabel = "Fichier de destination, partie finale du nom, point et extension inclus";
const std::string_view kLENRFinNomToolTip
    = "Terminée par .*, la partie finale garde l'extension de chaque fichier telle quelle : _nice.* donne "
      "001_nice.CR2 pour IMG_4501.CR2 et 002_nice.JPG pour DSC_0001.JPG ; un fichier sans extension n'en "
      "reçoit pas. * seul : le nom du fichier source suit le numéro.";
const std::string_view kButtonNumerote = "Numéroter la source";
const std::string_view kButtonAjouterSelection = "Ajouter la sélection à la source";
const std::string_view kButtonNumeroteDefaire = "Défaire";
const std::string_view kButtonPermute = "Rotation des fichiers sélectionnés dans la source";

const std::string_view kLabel2 = "Fichier source, partie numérique, nombre de chiffres";
const std::string_view kLabel3 = "Fichier de destination, partie numérique, nombre de chiffres";
const std::string_view kEditDebut1Label = "Fichier source, début du nom";
// An array's size must match its initializers. More items is a compile error, while fewer silently
// leaves empty views at the end, shown as blank lines. The same holds for kDigitCounts, kHelpLines
// and kExampleLines.
const std::array<std::string_view, 2> kStaticText1Lines {
    "\"Renomme\" s'applique à des fichiers déjà numérotés dont on veut modifier les noms ou la numérotation.",
    "La nouvelle numérotation est une translation de l'ancienne. Les lacunes sont signalées, mais non comblées.",
};
const std::string_view kEditValIni1Label = "Fichier source, partie numérique, valeur initiale";
const std::string_view kEditValFin1Label = "Fichier source, partie numérique, valeur finale";
const std::string_view kEditFin1Label = "Fichier source, partie finale du nom, point et extension inclus";
const std::string_view kEditDebut2Label = "Fichier de destination, début du nom";
const std::string_view kEditValIni2Label = "Fichier destination, partie numérique, valeur initiale";
const std::string_view kEditFin2Label = "Fichier de destination, partie finale du nom, point et extension inclus";
const std::string_view kButtonRenommer = "Renommer";
const std::string_view kButtonDefaire = "Défaire";
const std::string_view kInitialNumber = "1";

// kDigitCountAtStart indexes this array: index 2 picks "3". Reordering or removing items changes
// which count is picked at start.
const std::array<std::string_view, 9> kDigitCounts { "1", "2", "3", "4", "5", "6", "7", "8", "9" };

// Each empty literal is a blank line. A line ending in a blank is a sentence cut where the
// displayed line breaks. Doubled inner blanks such as "puis  cliquer" are part of the text as
// shown.
const std::array<std::string_view, 43> kHelpLines {
    "1. Choisir le dossier de travail en cliquant sur l'icône.",
    "",
    "2. Dans la fenêtre de gauche (dossier de travail), ",
    "sélectionner les fichiers qui doivent porter les premiers ",
    "numéros, puis  cliquer sur le bouton \"Ajouter la sélection à ",
    "la source\".",
    "",
    "3. Répéter l'opération jusqu'à ce que vous ayez formé, dans ",
    "la  fenêtre centrale (la source), la liste des fichiers dans ",
    "l'ordre où ils doivent être numérotés.",
    "   Pour supprimer des fichiers dans la source, les ",
    "sélectionner puis cliquer sur le bouton \"Retirer la sélection ",
    "de la source\".",
    "   Pour permuter deux fichiers dans la source, les ",
    "sélectionner puis cliquer sur le bouton \"Rotation des ",
    "fichiers sélectionnés dans la source\".",
    "",
    "4. Remplir les champs qui se rapportent aux fichiers de ",
    "destination.",
    "4.1 Par exemple, pour produire la liste",
    "     Im-012.jpg, Im-013.jpg, ...",
    "Début du nom= Im-",
    "Valeur numérique initiale= 12",
    "Nombre de chiffres= 3",
    "Partie finale= .jpg",
    "",
    "4.2 Par exemple, pour réordonner des fichiers,",
    "     les placer dans l'ordre voulu dans la fenêtre source",
    "     Im_014.jpg, Im_012.jpg,  Im_015.jpg, Im_014.jpg",
    "Début du nom=                           (chaîne vide)",
    "Valeur numérique initiale= 1",
    "Nombre de chiffres= 3",
    "Partie finale= *",
    "     ce qui va renommer les fichiers comme suit:",
    "     001-Im_014.jpg, 002-Im_012.jpg,  003-Im_015.jpg, 004-",
    "Im_014.jpg",
    "",
    "",
    "5.  Cliquer sur le bouton \"Numéroter la source\".",
    "----------------------------------------------------",
    "",
    "Le bouton \"Defaire\" refait à l'envers la dernière action de ",
    "numéroter.",
};

// A doubled backslash shows as one, so the folder reads as a Windows path. The long run of leading
// blanks on the wildcard line is kept and shown as it stands.
const std::array<std::string_view, 22> kExampleLines {
    "Dans le dossier C:\\Users\\Orlem\\Images, les fichiers",
    "     thumbs_no-001.jpg, thumbs_no-002.jpg, ..., thumbs_no-106.jpg",
    "doivent être renommés",
    "     no-0100_tn.jpg, no-0101_tn.jpg, ... , no-0205_tn.jpg",
    "",
    "Dossier=  C:\\Users\\Orlem\\Images",
    "",
    "Source, début du nom=  thumbs_no-",
    "Source, valeur initiale=  1",
    "Source, valeur finale=  106",
    "Source, nombre de chiffres=  3",
    "Source, fin du nom=  .jpg",
    "                                                              Dans les noms de fichiers, ne pas utiliser les caractères génériques ? et *",
    "Destination, début du nom=  no-",
    "Destination, valeur initiale=  100",
    "Destination, nombre de chiffres=  4",
    "Destination, fin du nom=  _tn.jpg",
    "",
    "Actionner le bouton \"Renommer\".",
    "---------------------------------------------------------------------------------------------------------",
    "",
    "Le bouton \"Défaire\" refait à l'envers la dernière action de renommer.",
};
// clang-format on

namespace {

#ifdef _WIN32
// The executable name in the about text is fixed per platform when compiling. It is not read from
// the running program.
constexpr std::string_view kExecutable = "kalvisto.exe";
#else
constexpr std::string_view kExecutable = "kalvisto";
#endif

// Two levels are needed: stringizing _MSC_VER directly would give the text "_MSC_VER". The outer
// macro expands it to its numeric value first, then the inner one quotes that value.
#define KALVISTO_STRING(x) #x
#define KALVISTO_EXPANDED_STRING(x) KALVISTO_STRING(x)

#if defined(__clang__)
// Clang is tested before GCC because Clang also defines __GNUC__. Each branch joins a literal with
// the compiler's own version literal by adjacent-literal concatenation.
constexpr std::string_view kCompiler = "Clang " __clang_version__;
#elif defined(__GNUC__)
constexpr std::string_view kCompiler = "GCC " __VERSION__;
#elif defined(_MSC_VER)
constexpr std::string_view kCompiler = "Microsoft Visual C++ " KALVISTO_EXPANDED_STRING(_MSC_VER);
#else
constexpr std::string_view kCompiler = "un compilateur C++20";
#endif

// KALVISTO_HOME_PAGE must be defined at build time as a string literal, or this does not compile.
// An empty one selects the "aucune page d'accueil" lines of aboutLines.
constexpr std::string_view kHomePage = KALVISTO_HOME_PAGE;

// Appends the parts in order, then strips blanks from the end only; leading and inner blanks stay.
// For example, { "Compilateur : ", "Clang x " } gives "Compilateur : Clang x". An empty result
// stays empty, because the loop checks before pop_back.
std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const auto part : parts)
        text.append(part);
    // __clang_version__ ends with a blank.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

// Built anew on each call and returned by value. The two "" entries are blank lines, and
// KALVISTO_VERSION must also be usable as a std::string_view.
std::array<std::string, 11> aboutLines()
{
    const bool hasHomePage = !kHomePage.empty();
    // In each conditional, the literal branch converts to std::string to match joined's result, so
    // both branches yield a std::string element.
    return {
        joined({ "Kalvisto, fichier exécutable : ", kExecutable }),
        "",
        joined({ "Environnement de développement : Qt ", QT_VERSION_STR, " (Qt Widgets)" }),
        joined({ "Compilateur : ", kCompiler }),
        "Ce programme est gratuit.",
        joined({ "Version ", KALVISTO_VERSION }),
        "",
        hasHomePage
            ? joined({ "Les mises à jour sont publiées sur la page d'accueil du projet : ", kHomePage })
            : "Mises à jour : aucune page d'accueil n'est indiquée pour cette version.",
        "Tous droits réservés.",
        "Auteurs : les développeurs de Kalvisto",
        hasHomePage ? joined({ "Contact : par la page d'accueil du projet, ", kHomePage })
                    : "Contact : aucune page d'accueil n'est indiquée pour cette version.",
    };
}

const std::string_view kProgressInterrupt = "Interrompre";
// The trailing newline ends the line on the standard error. The two literals join into one string.
const std::string_view kDisplayLostLine = "kalvisto : la connexion à l'écran est perdue ; le programme "
                                          "s'arrête, le renommage en cours terminé.\n";

// The phase line, a line break, then "done sur total". For example, progressLabel(true, 3, 10)
// gives "Étape 2 sur 2 : noms définitifs\n3 sur 10". done is not checked against total.
std::string progressLabel(bool phaseTwo, std::uint64_t done, std::uint64_t total)
{
    // The phase literal is wrapped in std::string first, so that operator+ can append the counts
    // written by std::to_string.
    return std::string(phaseTwo ? "Étape 2 sur 2 : noms définitifs\n" : "Étape 1 sur 2 : noms temporaires\n")
        + std::to_string(done) + " sur " + std::to_string(total);
}

// The source list's context-menu items, in the order the header lists them; kMenuItemCompagnons is
// declared there after the tooltip.
const std::string_view kMenuItemTrierParDate = "Trier par date de prise de vue";
const std::string_view kMenuItemTrierParNom = "Trier par nom";
const std::string_view kMenuItemTrierParNomNumerique = "Trier par nom, numéros dans l'ordre";
const std::string_view kMenuItemInverser = "Inverser l'ordre";
const std::string_view kMenuItemCompagnons = "Numéroter aussi les fichiers compagnons";

// Same layout as progressLabel without a phase. For example, (5, 20) gives "Lecture des dates de
// prise de vue\n5 sur 20".
std::string sortProgressLabel(std::uint64_t done, std::uint64_t total)
{
    return "Lecture des dates de prise de vue\n" + std::to_string(done) + " sur " + std::to_string(total);
}

// Names the context menu's actions, so it should change with the items above.
const std::string_view kFileListBoxSelectionToolTip
    = "Clic droit : trier la source par date de prise de vue, par nom, ou inverser son ordre.";

} // namespace kalvisto::texts
