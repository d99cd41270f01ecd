#ifndef PHOTOVIEWER_FULLSCREENENTRY_H
#define PHOTOVIEWER_FULLSCREENENTRY_H

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <memory>

#include "fullscreen/fullscreen.h"
#include "load/readcatalogue.h"
#include "photo.h"

// The ways from the main window to the full-screen window: F11 and F5 in
// the main window; a double-click, a middle click and the items of the
// picture's context menu (which ViewTools shows). On the way back the
// list selects the photo shown last, as a click on it would.
class FullScreenEntry
{
public:
    FullScreenEntry(wxFrame* frame, wxListCtrl* list, wxPhoto* panel, const Catalogue& photos);
    FullScreenEntry(const FullScreenEntry&) = delete;
    FullScreenEntry& operator=(const FullScreenEntry&) = delete;

    // Opens the full-screen window on the photo the panel shows.
    void open(const FullScreenOptions& options = FullScreenOptions());

    // The picture's context menu, each item with its key.
    enum
    {
        ID_FULL_SCREEN = wxID_HIGHEST + 200,
        ID_SLIDESHOW
    };
    static std::unique_ptr<wxMenu> pictureMenu();
    // Opens what the item `chosen` of that menu asks for; false for an item of another.
    bool choose(int chosen);

    // The full-screen window while it is up, else null.
    FullScreen* window() const { return shown; }

    // What the tests and the benchmark give every window opened from now on.
    FullScreenOptions defaults;

private:
    void back(size_t index);

    wxFrame* frame;
    wxListCtrl* list;
    wxPhoto* panel;
    const Catalogue& photos;
    FullScreen* shown = nullptr;
};

#endif
