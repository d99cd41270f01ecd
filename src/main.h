#ifndef PHOTOVIEWER_MAIN_H
#define PHOTOVIEWER_MAIN_H

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <memory>

#include "reload/cataloguewatch.h"
#include "fullscreen/fullscreenentry.h"
#include "load/readcatalogue.h"
#include "loadprogress.h"
#include "photo.h"
#include "photolist.h"
#include "load/photorecord.h"
#include "viewtools.h"

enum
{
    ID_QUIT = 1,
    ID_PHOTO_LIST = 5015
};

class MyApp : public wxApp
{
public:
    bool OnInit() override;
};

// The main window: the photo list beside the detail panel.
class MyFrame : public wxFrame
{
public:
    MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size,
            long style = wxDEFAULT_FRAME_STYLE);

    // Loads the catalogue, telling the user in a message box when it cannot.
    void loadXML(wxString path);

    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnSelect(wxListEvent& event);

    // Reads the catalogue again as at start-up, once the user asks for it
    // after a change on disk: the records of before, with their pictures,
    // are let go of first, so that the new load has the memory they held.
    // The photo shown stays shown (the same label, else the same position);
    // the first, as at start-up, when none was.
    void reload();

    wxPhoto* photoPanel;
    Catalogue catalogue;
    // Full screen and the slideshow, opened from this window.
    std::unique_ptr<FullScreenEntry> fullScreen;
    // Zoom, turn and copy of the picture shown, its context menu, find and
    // the keys window.
    std::unique_ptr<ViewTools> tools;
    // Tells of changes to the catalogue or its pictures on disk.
    std::unique_ptr<CatalogueWatch> watch;

private:
    PhotoList* buildContent();
    void fillList(PhotoList* list);
    void watchCatalogue();

    wxDECLARE_EVENT_TABLE();
};

#endif
