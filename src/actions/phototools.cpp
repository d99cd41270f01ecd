#include "actions/phototools.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filename.h>

#include "picture/metadata/orientation.h"
#include "zoom/fullsizepicture.h"

PhotoTool toolForKey(int keyCode, int modifiers)
{
    // Ctrl with or without Shift; never with Alt or the logo key, which
    // belong to the desktop.
    if ((modifiers & wxMOD_CONTROL) == 0 || (modifiers & ~(wxMOD_CONTROL | wxMOD_SHIFT)) != 0)
        return PhotoTool::none;
    const bool shift = (modifiers & wxMOD_SHIFT) != 0;
    switch (keyCode) {
    case '+':
    case '=':
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
        return PhotoTool::zoomIn;
    case '-':
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
        return PhotoTool::zoomOut;
    case '0':
    case WXK_NUMPAD0:
        return shift ? PhotoTool::none : PhotoTool::zoomFit;
    case 'R':
    case 'r':
        return shift ? PhotoTool::turnCounterClockwise : PhotoTool::turnClockwise;
    case 'C':
    case 'c':
        return shift ? PhotoTool::copyPath : PhotoTool::copyPicture;
    default:
        return PhotoTool::none;
    }
}

bool turnPicture(Photo& photo, bool clockwise)
{
    if (!photo.image.IsOk())
        return false;
    const wxObjectRefData* before = photo.image.GetRefData();
    // The picture as a camera stored it turned: orientation 6 is turned a
    // quarter clockwise to show, 8 a quarter counter-clockwise. The turned
    // pixels are new ones; whoever still holds the old (a neighbour being
    // reduced on the worker) keeps them until it lets go.
    applyOrientation(photo.image, clockwise ? 6 : 8);
    if (photo.image.GetRefData() == before)
        return false;
    photo.turns = (photo.turns + (clockwise ? 1 : 3)) % 4;
    if (photo.fullSize != wxSize())
        photo.fullSize = wxSize(photo.fullSize.y, photo.fullSize.x);
    return true;
}

wxString picturePath(const Photo& photo)
{
    if (photo.path.empty())
        return wxString();
    // Not MakeAbsolute: it would read a file named "~plage.jpg" as a home folder.
    wxFileName name(photo.path);
    name.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS);
    return name.GetFullPath();
}

namespace {

// Takes the data object whatever happens.
bool toClipboard(wxDataObject* data)
{
    wxClipboardLocker locker;
    if (!locker) {
        delete data;
        return false;
    }
    return wxTheClipboard->SetData(data);
}

}

bool copyPicture(const Photo& photo)
{
    if (!photo.image.IsOk())
        return false;
    // A photo held at the screen's size is copied from its file, at its own
    // size, when the file is still the one loaded.
    FullSizePicture full;
    const wxBitmap bitmap(full.pixels(photo, ownSize(photo)));
    if (!bitmap.IsOk())
        return false;
    return toClipboard(new wxBitmapDataObject(bitmap));
}

bool copyPicturePath(const Photo& photo)
{
    const wxString path = picturePath(photo);
    if (path.empty())
        return false;
    return toClipboard(new wxTextDataObject(path));
}
