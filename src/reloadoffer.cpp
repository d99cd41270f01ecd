/*
 * Keeps one reload dialog per owner and reuses it. offer() finds the dialog by its window name,
 * creates it if there is none, and shows it; the buttons and the close box only hide it, so a
 * later offer() finds the same window.
 */
#include "reloadoffer.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

const char* const windowName = "reload";

}

ReloadOffer* ReloadOffer::of(wxWindow* owner)
{
    // The cast gives null if nothing was found, or if the window of that name is of another class.
    return dynamic_cast<ReloadOffer*>(wxWindow::FindWindowByName(windowName, owner));
}

ReloadOffer* ReloadOffer::offer(wxWindow* owner, std::function<void()> reload)
{
    ReloadOffer* window = of(owner);
    // Only the first call's `reload` is kept; a later call's is dropped while the dialog exists.
    if (!window)
        window = new ReloadOffer(owner, std::move(reload));
    if (!window->IsShown())
        window->Show();
    return window;
}

ReloadOffer::ReloadOffer(wxWindow* owner, std::function<void()> reload)
    : wxDialog(owner, wxID_ANY, wxString(L"Catalogue modifié"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, windowName),
      reload(std::move(reload))
{
    auto* text = new wxStaticText(
        this, wxID_ANY,
        wxString(L"Le catalogue ou une de ses images a changé sur le disque.\n"
                 L"Les photos montrées sont celles du dernier chargement."));
    auto* again = new wxButton(this, wxID_REFRESH, wxString(L"Recharger"));
    auto* ignore = new wxButton(this, wxID_IGNORE, wxString(L"Ignorer"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ignore, 0, wxRIGHT, 6);
    buttons->Add(again, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, 10);
    sizer->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, 10));
    SetSizerAndFit(sizer);
    again->SetDefault();
    again->SetFocus();   // Enter reloads
    // Escape acts as a click on this button, and so hides the dialog.
    SetEscapeId(wxID_IGNORE);

    again->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Hide();
        // After this click's handling: the load may show its own windows.
        CallAfter([this] { this->reload(); });
    });
    ignore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    // Replaces the default close handling; the hidden dialog stays a child of its owner, where
    // of() looks for it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
}
