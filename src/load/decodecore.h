#ifndef PHOTOVIEWER_LOAD_DECODECORE_H
#define PHOTOVIEWER_LOAD_DECODECORE_H

#include <functional>

#include <wx/file.h>
#include <wx/image.h>

#include "load/holdplan.h"
#include "picture/size/sized.h"

// What the decoding of one open picture file came to, before the memory
// watch of the process that asked for it has its say.
struct DecodeAttempt
{
    enum class Result
    {
        noHandler,   // no handler claims the content
        refused,     // too large for the framework's picture, or not granted
        decoded,
        failed,      // the decoder gave no picture
        outOfMemory  // the decoder threw std::bad_alloc
    };
    // cppcheck-suppress unusedStructMember ; read in the .cpp
    Result result = Result::noHandler;
    // cppcheck-suppress unusedStructMember
    wxBitmapType type = wxBITMAP_TYPE_INVALID;   // the claiming handler's
    // cppcheck-suppress unusedStructMember
    DecodeNeed need;   // at the scale it is decoded at
    // The picture's upright size at full size when it was decoded at a
    // smaller scale for the box it is held within; 0 x 0 at full size.
    // cppcheck-suppress unusedStructMember
    HoldBox full;
    // cppcheck-suppress unusedStructMember
    int decoderErrno = 0;   // errno as the decoder left it
};

// Decodes the open picture file `file` into `image` with the first
// registered handler that claims its content, and finishes it: the one
// sequence of steps every picture goes through, in the viewer's process or
// in the decoding helper. `grant` is asked with the picture's need, once
// its header is read and it fits the framework's picture; it decides
// whether the decoder runs. A picture to be held within `within` (not
// empty) is decoded at the smallest scale its decoder has that is still at
// least its held size (scaledDecodeWithin), and `grant` asked that scale's
// need; any other at full size.
DecodeAttempt decodeOpenFile(wxImage& image, wxFile& file, const HoldBox& within,
                             const std::function<bool(const DecodeAttempt&)>& grant);

// The same at full size.
DecodeAttempt decodeOpenFile(wxImage& image, wxFile& file,
                             const std::function<bool(const DecodeAttempt&)>& grant);

#endif
