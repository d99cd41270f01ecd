#ifndef PHOTOVIEWER_PICTURE_FORMATTABLE_H
#define PHOTOVIEWER_PICTURE_FORMATTABLE_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include <wx/gdicmn.h>

#include "picture/finish.h"
#include "picture/size/sized.h"

// The bitmap types of our readers of formats the framework does not know,
// past its own last value (wxBITMAP_TYPE_ANY, 50) so that they never meet
// one of its types, and within the values the enumeration can hold: with
// no fixed underlying type they end at 63 (the six bits its enumerators
// need), and a wxBitmapType of any higher value is undefined behaviour
// (UndefinedBehaviorSanitizer stops on it). 51 to 58 are free. Each format
// has its own value, given here only.
constexpr wxBitmapType avifBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 9);    // AVIF
constexpr wxBitmapType heifBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 10);   // HEIF, HEIC
constexpr wxBitmapType webpBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 11);   // WebP
constexpr wxBitmapType jxlBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 12);    // JPEG XL
constexpr wxBitmapType rawBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 13);    // camera raws

class ByteSource;
class wxImage;
class wxImageHandler;

// Everything the program knows of one picture format: every step from the
// handler order to the maker's dates asks its entry, and nothing else.
struct PictureFormat
{
    // For the README and the man pages: what the format is called, in
    // English and in French, and the library that decodes it (null: a
    // reader of the program's own).
    // cppcheck-suppress unusedStructMember ; read by the documents' writer
    const char* name;
    // cppcheck-suppress unusedStructMember
    const wchar_t* nameFrench;
    // cppcheck-suppress unusedStructMember
    const char* library;

    // Makes its handler, registered in the table's order: the first one
    // that claims a file's content decides, so a reader that claims files
    // by a few loose bytes comes after those whose signatures are exact.
    wxImageHandler* (*handler)();

    // The type its handler gives its pictures; one a format.
    wxBitmapType type;

    // Whether its decoder reads the file itself rather than the buffer over
    // it (see decoderInput).
    bool readsFile;

    // The picture's size and the memory its decoding takes, from the
    // decoding library's own header reading: for a handler that does not
    // size its own pictures (a SizedImageHandler), and for one whose own
    // sizing is that reading (JPEG's); null for a reader's own header pass.
    // The load asks a SizedImageHandler first.
    DecodeNeed (*libraryNeed)(const ByteSource& file, std::uint64_t length);

    // The lock held while one of its pictures decodes, for a library whose
    // state is the process's; null when its decodings run side by side.
    std::recursive_mutex& (*serial)();

    // What the finishing step reads for it beyond what every picture gets
    // (a mask made transparent): its metadata, its decoder's corrections
    // applied to `image`. Null when its reader finishes its own pictures.
    FinishingNeeds (*finishing)(wxImage& image, const ByteSource& file, int fd);

    // The date and time the maker writes for a photo of it, as
    // exifDateTimeOriginal gives it; null when the format holds none.
    std::string (*date)(const ByteSource& file, std::uint64_t length);
    // How its decoder decodes directly at a smaller scale, for a picture
    // held smaller than it is; null when it decodes at full size only.
    const ScaledDecoding* scaled;
};

// The table, in the handler order.
struct PictureFormats
{
    const PictureFormat* first;
    std::size_t count;

    const PictureFormat* begin() const { return first; }
    const PictureFormat* end() const { return first + count; }
};
PictureFormats pictureFormats();

// The entry whose handler gives `type`; null for a type of none.
const PictureFormat* formatOfType(wxBitmapType type);

#endif
