#ifndef PHOTOVIEWER_PHOTORECORD_H
#define PHOTOVIEWER_PHOTORECORD_H

#include <ctime>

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
    // The picture's own size when the load held it reduced to the screen's
    // size for lack of memory (`image` is that copy, turned with it); 0 x 0
    // when `image` is the picture at full size. Only for such a photo is
    // the file read again, at 1:1 or a zoom beyond the copy.
    wxSize fullSize;
    // That file's modification time when it was decoded, so that a file
    // changed since is not shown in its place.
    time_t fileTime = 0;
    // The quarter turns clockwise the user gave the picture (0 to 3), which
    // the picture decoded again is given too.
    int turns = 0;
};

#endif
