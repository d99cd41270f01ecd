#ifndef PHOTOVIEWER_VIEWTOOLS_H
#define PHOTOVIEWER_VIEWTOOLS_H

#include <memory>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include "fullscreenentry.h"
#include "load/readcatalogue.h"
#include "photo.h"
#include "showinfolder.h"

class FindWindow;

// The tools of the main window beside its menus, which stay as they are:
// the picture's context menu (full screen and the slideshow, then "Afficher
// dans le dossier", "Rechercher", "Raccourcis clavier"), Ctrl-F for the
// find window and Shift-F1 or ? for the keys window.
class ViewTools
{
public:
    ViewTools(wxFrame* frame, wxListCtrl* list, wxPhoto* panel, const Catalogue& photos,
              FullScreenEntry& fullScreen);
    ViewTools(const ViewTools&) = delete;
    ViewTools& operator=(const ViewTools&) = delete;

    enum
    {
        ID_SHOW_IN_FOLDER = wxID_HIGHEST + 300,
        ID_FIND,
        ID_KEYS
    };
    // The picture's context menu: the full-screen items, then the tools.
    static std::unique_ptr<wxMenu> viewMenu();
    // Does what an item of that menu says.
    void choose(int chosen);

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
