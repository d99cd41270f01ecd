#ifndef PHOTOVIEWER_PHOTORECORD_H
#define PHOTOVIEWER_PHOTORECORD_H

#include <wx/image.h>
#include <wx/string.h>

// One photo of the catalogue: its texts and its picture, decoded once when
// the record is made and kept for the whole run. Only the picture changes
// afterwards, when the user turns it.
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
    // The picture's path as the catalogue wrote it, for the tools that name
    // or show its file; the picture itself is never read again from it.
    wxString img;
    wxImage image;
    // The picture's file as the load found it (relative to the working
    // directory as the catalogue's paths are); empty when none was found.
    wxString path;
};

#endif
