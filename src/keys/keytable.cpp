/*
 * Holds the fixed table of key and mouse actions and the headings they are listed under, in French
 * and in English. A reader walks the places in their order and picks, for each one, the rows of
 * the table that carry it, as the keys window does; the headings are looked up by the same
 * enumerator. The table and the list of places are built at their first use and do not change
 * afterwards, so the references and text pointers handed out hold until the program exits. A new
 * place needs its rows, an entry in the list and a case in both heading functions.
 */
#include "keys/keytable.h"

// Hands out the one table by reference, so that no caller needs a copy. Its rows point at string
// literals, which last as long as the program: nobody owns or frees them. The table marks no
// bounds between places, so a caller that wants the actions of one place filters on the place
// member.
const std::vector<KeyAction>& keyTable()
{
    using P = KeyPlace;
    // Built once, at the first call, even when several threads arrive together. Each row follows
    // the order of the struct's members: place, French keys, French effect, English keys, English
    // effect. The compiler refuses a wide text in a narrow member, but not two texts of one
    // language exchanged, nor a missing comma between the last two, which joins them and leaves
    // doesEnglish null. Rows of one place appear in the window in the order they have here: 21 for
    // the main window, 10 for full screen, 3 for the slideshow and 4 for the find window, 38 in
    // all.
    static const std::vector<KeyAction> table = {
        {P::window, L"Clic sur un nom ; flèches haut et bas, Page préc., Page suiv., Début, Fin",
         L"Affiche la photo choisie dans la liste",
         "Click on a label; Up, Down, Page Up, Page Down, Home, End", "Shows that photo"},
        {P::window, L"Ctrl+clic, Maj+clic", L"Étend la sélection ; la photo ajoutée en dernier est affichée",
         "Ctrl+click, Shift+click", "Extends the selection; the photo added last is shown"},
        {P::window, L"Lettres tapées dans la liste",
         L"Choisit la photo suivante dont le nom commence ainsi",
         "Typing in the list", "Selects the next photo whose label starts with what is typed"},
        {P::window, L"Molette sur la liste", L"Fait défiler la liste", "Wheel over the list",
         "Scrolls the list"},
        {P::window, L"Pointeur posé sur un nom coupé", L"Montre le nom en entier",
         "Pointer at rest on a cut label", "Shows the label whole"},
        {P::window, L"F11, double-clic sur l'image", L"Plein écran", "F11, double-click on the picture",
         "Full screen"},
        {P::window, L"F5", L"Diaporama en plein écran, à partir de la photo choisie", "F5",
         "Slideshow full screen, from the selected photo"},
        {P::window, L"Clic du milieu sur l'image",
         L"Plein écran, aux pixels de l'image autour du point cliqué",
         "Middle click on the picture", "Full screen, at the picture's own pixels around that point"},
        {P::window, L"Ctrl++, Ctrl+=, Ctrl+−",
         L"Agrandit, réduit (par pas de 1,25 ×, de 1 % à 1600 %, avec un arrêt à 100 %) ; la barre d'état dit le zoom",
         "Ctrl++, Ctrl+=, Ctrl+-",
         "Zooms in, out (steps of 1.25 times, from 1 % to 1600 %, stopping at 100 % on the way); the status bar "
         "tells the zoom"},
        {P::window, L"Ctrl+molette", L"Agrandit ou réduit autour du pointeur", "Ctrl+wheel",
         "Zooms in or out around the pointer"},
        {P::window, L"Ctrl+0", L"Revient à l'image ajustée à la vue (choisir une autre photo aussi)", "Ctrl+0",
         "Back to the fit (so does selecting another photo)"},
        {P::window, L"Glisser l'image", L"Déplace l'image agrandie", "Drag the picture",
         "Moves a zoomed picture"},
        {P::window, L"Ctrl+R", L"Tourne la photo d'un quart de tour vers la droite, jusqu'à la fin du programme ; rien n'est écrit",
         "Ctrl+R", "Turns the photo a quarter turn clockwise, until the viewer ends; nothing is written"},
        {P::window, L"Ctrl+Maj+R", L"Tourne la photo d'un quart de tour vers la gauche",
         "Ctrl+Shift+R", "Turns the photo a quarter turn counter-clockwise"},
        {P::window, L"Ctrl+C sur l'image ou la liste",
         L"Copie l'image telle qu'elle est montrée (tournée), à sa taille ; dans un champ, son texte choisi",
         "Ctrl+C on the picture or the list",
         "Copies the picture as shown (turned), at its own size; in a text field, its selected text"},
        {P::window, L"Ctrl+Maj+C", L"Copie le chemin complet du fichier de l'image", "Ctrl+Shift+C",
         "Copies the full path of the picture's file"},
        {P::window, L"Ctrl+F", L"Ouvre la fenêtre « Rechercher »", "Ctrl+F",
         "Opens the find window (Rechercher)"},
        {P::window, L"Clic droit sur l'image",
         L"Menu de l'image : plein écran, diaporama, copies, dossier, recherche, raccourcis",
         "Right click on the picture",
         "The picture's menu: full screen, slideshow, copies, show in the folder, find, keys"},
        {P::window, L"Maj+F1, ?", L"Ouvre cette fenêtre « Raccourcis clavier »", "Shift+F1, ?",
         "Opens the keys window (Raccourcis clavier)"},
        {P::window, L"F1", L"Fenêtre à propos", "F1", "The About box"},
        {P::window, L"Alt+X", L"Quitte le programme", "Alt+X", "Quits"},

        {P::fullScreen, L"Flèches droite et bas, Espace, Page suiv.", L"Photo suivante",
         "Right, Down, Space, Page Down", "Next photo"},
        {P::fullScreen, L"Flèches gauche et haut, Retour arrière, Page préc.", L"Photo précédente",
         "Left, Up, BackSpace, Page Up", "Previous photo"},
        {P::fullScreen, L"Début, Fin", L"Première, dernière photo", "Home, End", "First, last photo"},
        {P::fullScreen, L"Z, clic du milieu",
         L"Pixels de l'image autour du pointeur (depuis tout zoom), et retour à l'ajustement", "Z, middle click",
         "The picture's own pixels around the pointer (from any zoom), and back to the fit"},
        {P::fullScreen, L"Glisser l'image", L"Déplace l'image à ses pixels ou agrandie",
         "Drag the picture", "Moves the picture at its own pixels or zoomed"},
        {P::fullScreen, L"Ctrl++, Ctrl+=, Ctrl+−, Ctrl+molette, Ctrl+0",
         L"Agrandit, réduit, autour du pointeur avec la molette ; revient à l'ajustement ; le bandeau dit le zoom",
         "Ctrl++, Ctrl+=, Ctrl+-, Ctrl+wheel, Ctrl+0",
         "Zooms in, out, around the pointer with the wheel; back to the fit; the band tells the zoom"},
        {P::fullScreen, L"Ctrl+R, Ctrl+Maj+R", L"Tourne la photo d'un quart de tour à droite, à gauche",
         "Ctrl+R, Ctrl+Shift+R", "Turns the photo a quarter turn clockwise, counter-clockwise"},
        {P::fullScreen, L"Ctrl+C, Ctrl+Maj+C", L"Copie l'image, le chemin de son fichier", "Ctrl+C, Ctrl+Shift+C",
         "Copies the picture, the path of its file"},
        {P::fullScreen, L"I", L"Montre ou cache la légende", "I", "Caption on or off"},
        {P::fullScreen, L"Échap, F11, double-clic",
         L"Retour à la fenêtre, la dernière photo montrée choisie dans la liste",
         "Escape, F11, double-click", "Back to the window, with the photo shown last selected"},

        {P::slideshow, L"P",
         L"Met en pause ou reprend le diaporama ; en pause, « ⏸ Diaporama en pause » reste en haut à droite", "P",
         "Pauses or resumes the slideshow; while paused, \"Diaporama en pause\" stays in the top right corner"},
        {P::slideshow, L"+, −", L"Une seconde de plus ou de moins entre deux photos (1 à 60 s)", "+, -",
         "One second more or less between two photos (1 to 60 s)"},
        {P::slideshow, L"Touches du plein écran", L"Changent de photo ; le diaporama continue",
         "The full-screen keys", "Move to another photo; the slideshow goes on"},

        {P::find, L"Texte tapé",
         L"Cherche dans le nom, le lieu, la date et le thème, sans tenir compte des majuscules ni des accents",
         "Typing", "Searches label, place, date and theme, case and accents ignored"},
        {P::find, L"Entrée", L"Photo suivante qui correspond", "Enter", "Next match"},
        {P::find, L"Maj+Entrée", L"Photo précédente qui correspond", "Shift+Enter", "Previous match"},
        {P::find, L"Échap", L"Ferme la fenêtre", "Escape", "Closes the find window"},
    };
    return table;
}

// This order, not that of the enumerators or of the table's rows, decides which section comes
// first in the keys window. That window looks only for the places named here: one left out would
// have its rows dropped without any error, and one entered twice would be shown twice.
const std::vector<KeyPlace>& keyPlaces()
{
    static const std::vector<KeyPlace> places = {KeyPlace::window, KeyPlace::fullScreen,
                                                 KeyPlace::slideshow, KeyPlace::find};
    return places;
}

// The keys window puts this text in the first column of a heading row. It is a literal, so the
// caller may keep the pointer and must not free it.
const wchar_t* placeTitle(KeyPlace place)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a place added without a heading.
    switch (place) {
    case KeyPlace::window:
        return L"Fenêtre principale";
    case KeyPlace::fullScreen:
        return L"Plein écran";
    case KeyPlace::slideshow:
        return L"Diaporama";
    case KeyPlace::find:
        return L"Rechercher";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    // The caller still gets a valid pointer, not null, and can make a string of it without a test.
    return L"";
}

// The same lookup in narrow, plain ASCII text. Nothing ties it to placeTitle but the enumerator,
// so a case added to or removed from one has to be changed in the other by hand.
const char* placeTitleEnglish(KeyPlace place)
{
    switch (place) {
    case KeyPlace::window:
        return "The main window";
    case KeyPlace::fullScreen:
        return "Full screen";
    case KeyPlace::slideshow:
        return "The slideshow";
    case KeyPlace::find:
        // The word in brackets is the French heading that placeTitle gives for this place, and has
        // to follow it if that one changes.
        return "The find window (Rechercher)";
    }
    return "";
}
