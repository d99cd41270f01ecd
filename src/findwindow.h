#ifndef PHOTOVIEWER_FINDWINDOW_H
#define PHOTOVIEWER_FINDWINDOW_H

#include <functional>

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "find/findtext.h"
#include "load/readcatalogue.h"

// The window "Rechercher": what is typed is looked for in every photo's
// label, place, date and theme, letter case and accents ignored, and the
// first photo that holds it from the one shown on is selected in the list
// as a click would; Enter goes on to the next one, Shift-Enter back to the
// one before. It says how many photos hold the text, or "Aucune photo ne
// correspond". It does not hold the program up; Escape closes it.
class FindWindow : public wxDialog
{
public:
    // The photo shown now (-1 when none), and how to select one.
    using Current = std::function<long()>;
    using Select = std::function<void(long index)>;

    // Shows the window of `owner`, made the first time and raised after,
    // with the text typed before selected.
    static FindWindow* open(wxWindow* owner, const Catalogue& photos, Current current,
                            Select select);

    // The catalogue was read again: its texts are folded anew when next needed.
    void catalogueChanged();

    wxTextCtrl* query() const { return field; }
    wxString message() const { return status->GetLabel(); }
    // Goes to the next (step 1) or previous (-1) photo that holds the query.
    void go(int step);

private:
    FindWindow(wxWindow* owner, const Catalogue& photos, Current current, Select select);
    void search(bool fromCurrent, int step);
    const FindTexts& texts();

    const Catalogue& photos;
    Current current;
    Select select;
    FindTexts folded;
    bool foldedValid = false;
    wxTextCtrl* field;
    wxStaticText* status;
};

#endif
