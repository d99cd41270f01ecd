#ifndef PHOTOVIEWER_KEYSWINDOW_H
#define PHOTOVIEWER_KEYSWINDOW_H

#include <wx/dialog.h>
#include <wx/listctrl.h>

// The window "Raccourcis clavier": every key and mouse action of the key
// table (keytable.h), one row each under the heading of its place. It does
// not hold the program up: it stays open beside the main window until it
// is closed, with Escape or its close box.
class KeysWindow : public wxDialog
{
public:
    // Shows the window of `owner`, made the first time and raised after.
    static KeysWindow* open(wxWindow* owner);

    // The rows: a heading (its text in the first column, the second empty)
    // or a key and what it does.
    wxListCtrl* rows() const { return list; }

private:
    explicit KeysWindow(wxWindow* owner);

    wxListCtrl* list;
};

#endif
