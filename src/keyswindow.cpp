/*
 * Builds the keys window from the key table and keeps one for each owner. Opening looks for a
 * window made earlier and makes one only when there is none; closing merely hides it, so the next
 * opening finds it with its rows in place.
 */
#include "keyswindow.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/gdicmn.h>
#include <wx/sizer.h>

#include "keys/keytable.h"

namespace {

// The window's name among the owner's children: one window an owner.
const char* const windowName = "keys";

}

KeysWindow* KeysWindow::open(wxWindow* owner)
{
    // The search covers only the owner and its descendants, so another owner gets a window of its
    // own. The cast yields null for a window of another class bearing this name.
    auto* window = dynamic_cast<KeysWindow*>(wxWindow::FindWindowByName(windowName, owner));
    if (!window)
        window = new KeysWindow(owner);
    window->Show();
    window->Raise();
    return window;
}

KeysWindow::KeysWindow(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, wxString(L"Raccourcis clavier"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, windowName)
{
    list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL);
    list->InsertColumn(0, wxString(L"Touches et souris"));
    list->InsertColumn(1, wxString(L"Action"));
    wxFont heading = list->GetFont();
    heading.MakeBold();
    // Counts headings and actions together: the first heading is row 0, its 21 actions are rows 1
    // to 21, and the next heading is row 22.
    long row = 0;
    for (const KeyPlace place : keyPlaces()) {
        list->InsertItem(row, placeTitle(place));
        list->SetItemFont(row, heading);
        ++row;
        for (const KeyAction& action : keyTable()) {
            if (action.place != place)
                continue;
            list->InsertItem(row, action.keys);
            list->SetItem(row, 1, action.does);
            ++row;
        }
    }
    // Autosizing measures the texts present, so it comes after the rows; the window's width is
    // then taken from the result.
    list->SetColumnWidth(0, wxLIST_AUTOSIZE);
    list->SetColumnWidth(1, wxLIST_AUTOSIZE);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, wxSizerFlags(1).Expand().Border(wxALL, 6));
    auto* close = new wxButton(this, wxID_CLOSE, wxString(L"Fermer"));
    sizer->Add(close, wxSizerFlags().Right().Border(wxLEFT | wxRIGHT | wxBOTTOM, 6));
    SetSizer(sizer);
    // Every row in sight when the screen has room for them.
    const wxRect screen = wxGetClientDisplayRect();
    wxRect first;
    // 24 pixels stand in when the list cannot give the rectangle of its first row.
    const int rowHeight = list->GetItemRect(0, first) ? first.height : 24;
    const int width = list->GetColumnWidth(0) + list->GetColumnWidth(1) + 40;
    // The extra row leaves room for the column headings: 42 rows of 24 pixels count as 43, or
    // 1032, before the button and margins.
    const int height = rowHeight * (list->GetItemCount() + 1) + close->GetBestSize().y + 60;
    SetSize(wxSize(std::min(width, screen.width * 9 / 10), std::min(height, screen.height * 9 / 10)));
    // Escape now acts as the close button, whose handler calls Close() and so ends in the hiding
    // below.
    SetEscapeId(wxID_CLOSE);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    // Closing hides it; it goes with its owner.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
}
