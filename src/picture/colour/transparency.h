#ifndef PHOTOVIEWER_PICTURE_TRANSPARENCY_H
#define PHOTOVIEWER_PICTURE_TRANSPARENCY_H

#include <wx/image.h>

// Turns a picture's mask colour (a GIF's transparent entry, XPM's "None")
// into an alpha channel, so that it is shown over the background as
// pictures with alpha are. The hidden pixels take the colours of their
// nearest visible neighbours: the view's smoothing reduction averages
// colour and alpha apart, and the mask colour itself would tint the edges.
// A picture without a mask is left as it is.
void maskToAlpha(wxImage& image);

// Gives the fully transparent pixels of a picture with alpha the colours
// of their nearest visible neighbours (nothing visible changes).
void bleedIntoTransparent(wxImage& image);

#endif
