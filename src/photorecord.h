#ifndef PHOTOVIEWER_PHOTORECORD_H
#define PHOTOVIEWER_PHOTORECORD_H

#include <wx/image.h>
#include <wx/string.h>

// One photo of the catalogue: its texts and its picture, decoded once when
// the record is made and kept for the whole run. Records are never changed.
class Photo
{
public:
    // Decodes the picture at `img` (relative to the working directory); a
    // picture that cannot be read is reported in the log and left empty.
    Photo(int id, const wxString& nom, const wxString& img, const wxString& lieu,
          const wxString& date, const wxString& theme);

    // The record of a photo whose picture is not decoded: it is listed with
    // an empty picture.
    Photo(int id, const wxString& nom, const wxString& lieu, const wxString& date,
          const wxString& theme);

    wxString getLabel() const { return nom; }

    int id;
    wxString nom;
    wxString lieu;
    wxString date;
    wxString theme;
    wxImage image;
};

// Registers the decoders of every catalogue format, bounds what a forged
// picture header can make them allocate, and puts the filter of benign
// decoder warnings in front of the log. Call once before decoding.
void registerImageHandlers();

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
