#ifndef PHOTOVIEWER_PHOTOTOOLS_H
#define PHOTOVIEWER_PHOTOTOOLS_H

#include <wx/string.h>

#include "load/photorecord.h"

// What the keys of both views do to the photo shown, beside moving
// between photos: zoom, turn and copy.
enum class PhotoTool
{
    none,
    zoomIn,                 // Ctrl + (or Ctrl =, the key it shares)
    zoomOut,                // Ctrl -
    zoomFit,                // Ctrl 0
    turnClockwise,          // Ctrl R
    turnCounterClockwise,   // Ctrl Shift R
    copyPicture,            // Ctrl C
    copyPath                // Ctrl Shift C
};

// The tool a key press asks for: `keyCode` and `modifiers` as a key event
// gives them (wxKeyEvent::GetKeyCode, GetModifiers).
PhotoTool toolForKey(int keyCode, int modifiers);

// Turns the photo's picture a quarter turn, for the rest of the run: the
// record's picture is replaced by the turned one, so that the fit, the
// neighbours, full screen and a copy all show it turned. False when there
// is no picture or no memory for the turned copy (then nothing changes).
bool turnPicture(Photo& photo, bool clockwise);

// The photo's picture file as a full path; empty when it has none.
wxString picturePath(const Photo& photo);

// The clipboard given the photo's picture as shown (turned), at its own
// size (from its file for a photo held at the screen's size, while the file
// is the one loaded), as an image; or its file's full path as text. False when there is
// nothing to copy or the clipboard cannot be opened.
bool copyPicture(const Photo& photo);
bool copyPicturePath(const Photo& photo);

#endif
