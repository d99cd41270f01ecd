#ifndef PHOTOVIEWER_RELOADOFFER_H
#define PHOTOVIEWER_RELOADOFFER_H

#include <functional>

#include <wx/dialog.h>

// The small window that offers "Recharger" when the catalogue or one of its
// pictures changed on disk. Nothing is read again unless the user says so;
// "Ignorer" (or closing it) leaves the photos as they are, until the next
// change offers it again. It does not hold the program up.
class ReloadOffer : public wxDialog
{
public:
    // Shows the offer of `owner`, made the first time; `reload` runs when
    // the user asks for it.
    static ReloadOffer* offer(wxWindow* owner, std::function<void()> reload);
    // The offer of `owner` if it was ever made, else null.
    static ReloadOffer* of(wxWindow* owner);

private:
    ReloadOffer(wxWindow* owner, std::function<void()> reload);

    std::function<void()> reload;
};

#endif
