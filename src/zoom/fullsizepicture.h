#ifndef PHOTOVIEWER_FULLSIZEPICTURE_H
#define PHOTOVIEWER_FULLSIZEPICTURE_H

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "load/photorecord.h"

// A photo's own size, which its zoom is counted in: its file's picture's
// for a photo held at the screen's size, else its picture's.
wxSize ownSize(const Photo& photo);

// The note shown when a photo held at the screen's size is zoomed beyond
// its copy and its file is gone or changed: the copy is shown enlarged.
extern const wchar_t* const fullSizeLostNote;

// The picture a zoom of one photo is drawn from. A photo held at full size
// is drawn from its picture. One held at the screen's size is drawn from
// its copy while the zoom shows it no larger than the copy; beyond it (1:1,
// a zoom past the copy) from its file decoded again at full size, through
// the load's own decoding and turned as the user turned the photo, kept
// for that photo only until forget() or another photo; and from the copy
// again when the file is gone, changed since the load, or has no room.
class FullSizePicture
{
public:
    // The pixels of `photo` for a zoom showing it at `zoomed` pixels;
    // `note` set to fullSizeLostNote when the file could not stand in,
    // else left as it is.
    const wxImage& pixels(const Photo& photo, const wxSize& zoomed, wxString* note = nullptr);
    // Lets go of the picture decoded again.
    void forget();

private:
    const Photo* of = nullptr;
    wxImage full;
    bool lost = false;
};

#endif
