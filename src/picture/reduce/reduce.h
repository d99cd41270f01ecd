#ifndef PHOTOVIEWER_PICTURE_REDUCE_H
#define PHOTOVIEWER_PICTURE_REDUCE_H

#include <cstddef>

#include <wx/image.h>

// Whether reducedCopy averages the boxes itself for this picture and size:
// both sides shrink, no mask colour, no cursor hot spot, and sizes for
// which the framework's own box arithmetic stays within int. Otherwise it
// hands the picture to the framework's Scale.
bool reducesItself(const wxImage& picture, int width, int height);

// A copy of `picture` at `width` x `height` pixels, byte for byte what
// picture.Scale(width, height, wxIMAGE_QUALITY_HIGH) gives with wxWidgets
// 3.2 (its box average when both sides shrink: each new pixel the mean of
// the old pixels its box covers, colours weighted by their alpha), with
// the new rows shared in bands among at most `threads` threads, the
// calling thread one of them (0 or 1: that thread alone). Every thread has
// ended when it returns; when one cannot be started, the others do its
// rows. Only reads `picture`: it may run on any thread while the picture
// is not changed.
wxImage reducedCopy(const wxImage& picture, int width, int height, std::size_t threads);

// The pixels `part` of reducedCopy(picture, width, height, threads), made
// alone: a zoomed-out view pans over a reduction larger than the screen
// without holding all of it. Byte for byte the same part; the framework's
// whole Scale cut to the part when reducesItself is false.
wxImage reducedPart(const wxImage& picture, int width, int height, const wxRect& part,
                    std::size_t threads);

#endif
