/*
 * Searches the photos' folded texts for what is typed and selects the photo found. Typing, the
 * buttons and Enter all end in search(), which folds the query, asks for the nearest match in the
 * wanted direction, shows the count and calls select. The folded texts are built by texts() on
 * first need and kept until catalogueChanged() drops them, so it has to be called when the
 * catalogue's content changes.
 */
#include "findwindow.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace {

const char* const windowName = "find";

}

FindWindow* FindWindow::open(wxWindow* owner, const Catalogue& photos, Current current,
                             Select select)
{
    // Found again by its name under the owner. A window that exists keeps the catalogue and the
    // callbacks of its first opening; those passed now are not used.
    auto* window = dynamic_cast<FindWindow*>(wxWindow::FindWindowByName(windowName, owner));
    if (!window)
        window = new FindWindow(owner, photos, std::move(current), std::move(select));
    // Folded before the first key is typed: each key then only compares.
    window->texts();
    window->Show();
    window->Raise();
    window->field->SetFocus();
    window->field->SelectAll();
    return window;
}

// The catalogue is held by reference and must outlive the window.
FindWindow::FindWindow(wxWindow* owner, const Catalogue& photos, Current current, Select select)
    : wxDialog(owner, wxID_ANY, wxString(L"Rechercher"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, windowName),
      photos(photos), current(std::move(current)), select(std::move(select))
{
    field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(280, -1));
    status = new wxStaticText(this, wxID_ANY, wxEmptyString);
    auto* previous = new wxButton(this, wxID_BACKWARD, wxString(L"Précédente"));
    auto* following = new wxButton(this, wxID_FORWARD, wxString(L"Suivante"));

    // The message has a line of its own, as wide as the longest it says.
    status->SetMinSize(wxSize(status->GetTextExtent(L"Aucune photo ne correspond").x + 8, -1));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(previous, 0, wxLEFT, 6);
    buttons->Add(following, 0, wxLEFT, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(field, wxSizerFlags().Expand().Border(wxALL, 8));
    sizer->Add(status, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, 8));
    sizer->Add(buttons, wxSizerFlags().Expand().Border(wxALL, 8));
    SetSizerAndFit(sizer);

    field->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { search(true, 1); });
    previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { go(-1); });
    following->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { go(1); });
    // Enter and Shift-Enter before the text field or a button take them;
    // Escape closes, as in a find bar.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
            go(event.ShiftDown() ? -1 : 1);
        } else if (key == WXK_ESCAPE) {
            Close();
        } else {
            // Without this the text field would not get the key and nothing could be typed.
            event.Skip();
        }
    });
    // Hidden, not destroyed: the query and the folded texts are still there at the next open().
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
}

void FindWindow::catalogueChanged()
{
    folded.clear();
    foldedValid = false;
    // The count shown was that of the old texts; the query itself stays in the field.
    status->SetLabel(wxEmptyString);
}

const FindTexts& FindWindow::texts()
{
    if (!foldedValid) {
        folded.clear();
        // Added in catalogue order, so that an index found in the texts is the photo's index given
        // to select.
        for (const auto& photo : photos)
            folded.add(photo->nom, photo->lieu, photo->date, photo->theme);
        foldedValid = true;
    }
    return folded;
}

void FindWindow::go(int step)
{
    search(false, step);
}

void FindWindow::search(bool fromCurrent, int step)
{
    const std::wstring wanted = foldForFind(field->GetValue());
    // A query of combining marks alone also folds to nothing and ends here.
    if (wanted.empty()) {
        status->SetLabel(wxEmptyString);
        return;
    }
    const FindTexts& all = texts();
    // While typing, the photo shown stays if it still holds the text.
    const long found = all.next(wanted, current(), step, fromCurrent);
    if (found < 0) {
        status->SetLabel(wxString(L"Aucune photo ne correspond"));
        return;
    }
    const size_t n = all.count(wanted);
    status->SetLabel(n == 1 ? wxString(L"1 photo correspond")
                            : wxString::Format(L"%zu photos correspondent", n));
    // When the photo shown is the one match, the round comes back to it and it is not selected
    // again.
    if (found != current())
        select(found);
}
