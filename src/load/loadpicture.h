#ifndef PHOTOVIEWER_LOAD_LOADPICTURE_H
#define PHOTOVIEWER_LOAD_LOADPICTURE_H

#include <cstdint>

#include <wx/image.h>
#include <wx/string.h>

#include "catalogue/foreignfolders.h"
#include "load/holding.h"
#include "picture/file.h"
#include "picture/size/sized.h"

// What became of a picture file.
enum class PictureLoad
{
    decoded,
    failed,     // missing, unrecognised or undecodable: reported in the log
    noMemory    // not decoded, or its decoding failed, for lack of memory: not reported
};

// The picture that `handler`, the first to claim the file `picture` of
// `length` bytes, will decode and the memory its decoding takes, as the
// decoder reads its header: a handler of ours by its own header pass, the
// framework's JPEG, PNG and TIFF handlers by their libraries' reading, the
// framework's other readers by the size table.
DecodeNeed decodeNeed(wxImageHandler* handler, PictureFile& picture, std::uint64_t length);

// Decodes the picture file at `path` into `image` with the first registered
// image handler that recognises its content, when the memory it needs is
// there. Reports, through the log, a missing file (error) or content no
// handler recognises (warning). `path` is read as its catalogue meant it
// (resolvePicturePath), with `foreign` the catalogue's foreign folders; the
// file found for it goes to `found`. With `hold`, the decoded picture is
// held within its box (holdWithin); without memory for that, it is left
// out as for a grant refused.
PictureLoad loadPicture(wxImage& image, const wxString& path, const ForeignFolders& foreign,
                        wxString* found = nullptr, PictureHold* hold = nullptr);

// The same for a catalogue of this one picture.
PictureLoad loadPicture(wxImage& image, const wxString& path, wxString* found = nullptr);

#endif
