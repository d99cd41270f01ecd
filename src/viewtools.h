#ifndef PHOTOVIEWER_VIEWTOOLS_H
#define PHOTOVIEWER_VIEWTOOLS_H

#include <memory>

#include <wx/frame.h>
#include <wx/menu.h>

#include "fullscreenentry.h"
#include "photo.h"
#include "phototools.h"

// The tools of the main window's picture, all in one place: the keys of
// the photo tools (zoom, turn, copy: phototools.h) caught before the list
// and the fields see them, and the picture's context menu, which holds
// the full-screen entries and the copies. The menus of the frame are not
// touched. The status bar's second field tells the zoom.
class ViewTools
{
public:
    ViewTools(wxFrame* frame, wxPhoto* panel, FullScreenEntry& fullScreen);
    ViewTools(const ViewTools&) = delete;
    ViewTools& operator=(const ViewTools&) = delete;

    // The items of the picture's context menu after the full-screen ones.
    enum
    {
        ID_COPY_PICTURE = wxID_HIGHEST + 300,
        ID_COPY_PATH
    };
    // The whole context menu, each item with its key.
    static std::unique_ptr<wxMenu> contextMenu();

    // What a key or an item of the menu asks of the photo shown; false
    // when there is none.
    bool use(PhotoTool tool);

private:
    wxFrame* frame;
    wxPhoto* panel;
    FullScreenEntry& fullScreen;
};

#endif
