#ifndef PHOTOVIEWER_LOAD_CHECKPICTURE_H
#define PHOTOVIEWER_LOAD_CHECKPICTURE_H

#include <wx/string.h>

#include "catalogue/check.h"

// What the viewer's load makes of the picture file at `path`: decoded by
// loadPicture itself, within the same memory budget, the picture then
// dropped. Its reports are collected, not logged.
PictureVerdict checkPicture(const wxString& path);

#endif
