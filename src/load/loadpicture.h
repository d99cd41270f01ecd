#ifndef PHOTOVIEWER_LOAD_LOADPICTURE_H
#define PHOTOVIEWER_LOAD_LOADPICTURE_H

#include <wx/image.h>
#include <wx/string.h>

// What became of a picture file.
enum class PictureLoad
{
    decoded,
    failed,     // missing, unrecognised or undecodable: reported in the log
    noMemory    // not decoded, or its decoding failed, for lack of memory: not reported
};

// Decodes the picture file at `path` into `image` with the first registered
// image handler that recognises its content, when the memory it needs is
// there. Reports, through the log, a missing file (error) or content no
// handler recognises (warning).
PictureLoad loadPicture(wxImage& image, const wxString& path);

#endif
