#ifndef PHOTOVIEWER_VIEWTOOLS_H
#define PHOTOVIEWER_VIEWTOOLS_H

#include <memory>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include "fullscreen/fullscreenentry.h"
#include "load/readcatalogue.h"
#include "photo.h"
#include "actions/phototools.h"
#include "actions/showinfolder.h"

class FindWindow;

// The tools of the main window beside its menus, which stay as they are:
// the keys of the photo tools (zoom, turn, copy: phototools.h) caught
// before the list and the fields see them, Ctrl-F for the find window,
// Shift-F1 or ? for the keys window, and the picture's context menu (full
// screen and the slideshow, the copies, then "Afficher dans le dossier",
// "Rechercher", "Raccourcis clavier"). The status bar's second field tells
// the zoom.
class ViewTools
{
public:
    ViewTools(wxFrame* frame, wxListCtrl* list, wxPhoto* panel, const Catalogue& photos,
              FullScreenEntry& fullScreen);
    ViewTools(const ViewTools&) = delete;
    ViewTools& operator=(const ViewTools&) = delete;

    // The items of the picture's context menu after the full-screen ones.
    enum
    {
        ID_COPY_PICTURE = wxID_HIGHEST + 300,
        ID_COPY_PATH,
        ID_SHOW_IN_FOLDER,
        ID_FIND,
        ID_KEYS
    };
    // The whole context menu, each item with its key: the full-screen
    // items, the copies, then the other tools.
    static std::unique_ptr<wxMenu> contextMenu();
    // Does what an item of that menu says.
    void choose(int chosen);

    // What a key or an item of the menu asks of the photo shown; false
    // when there is none.
    bool use(PhotoTool tool);

    void openFind();
    void openKeys();
    // Shows the file of the photo shown in its folder, or says why not.
    void showFolder();

    // The find window once opened, else null.
    FindWindow* findWindow() const;
    // The catalogue was read again.
    void catalogueChanged();
    // Selects photo `index` alone in the list, as a click does.
    void select(long index);

    // How the desktop is asked to show a folder (tests give their own).
    std::unique_ptr<FolderOpener> opener;

private:
    long shownIndex() const;

    wxFrame* frame;
    wxListCtrl* list;
    wxPhoto* panel;
    const Catalogue& photos;
    FullScreenEntry& fullScreen;
};

#endif
