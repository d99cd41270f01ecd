#ifndef PHOTOVIEWER_MAIN_H
#define PHOTOVIEWER_MAIN_H

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <memory>

#include "fullscreenentry.h"
#include "load/readcatalogue.h"
#include "loadprogress.h"
#include "photo.h"
#include "photolist.h"
#include "photorecord.h"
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

    wxPhoto* photoPanel;
    Catalogue catalogue;
    // Full screen and the slideshow, opened from this window.
    std::unique_ptr<FullScreenEntry> fullScreen;
    // The context menu, find and the keys window.
    std::unique_ptr<ViewTools> tools;

private:
    PhotoList* buildContent();
    void fillList(PhotoList* list);

    wxDECLARE_EVENT_TABLE();
};

#endif
