#ifndef PHOTOVIEWER_ZOOMEDPART_H
#define PHOTOVIEWER_ZOOMEDPART_H

#include <cstddef>

#include <wx/gdicmn.h>
#include <wx/image.h>

// The pixels `part` of `picture` shown at `zoomed` pixels (both in zoomed
// pixels): made for the part on screen only, so that a zoom of 1600 % or a
// pan costs the screen's pixels, not the zoomed picture's. Reduced, it is
// the fit's own box average (reducedPart, on `threads` threads); at the
// picture's size, its pixels; enlarged, each picture pixel a block of
// screen pixels, so that what one zooms in to see is not smoothed away.
// An empty image when the part is off the picture or memory is short.
wxImage zoomedPart(const wxImage& picture, const wxSize& zoomed, const wxRect& part,
                   std::size_t threads);

#endif
