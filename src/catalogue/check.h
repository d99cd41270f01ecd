#ifndef PHOTOVIEWER_CATALOGUE_CHECK_H
#define PHOTOVIEWER_CATALOGUE_CHECK_H

#include <functional>
#include <vector>

#include <wx/string.h>

// One fault of a catalogue that the viewer would show as "Fichier mal
// formé", an empty list or a blank picture: where it is (line and column
// from 1; 0 when it is about the whole file) and what it is, in French.
struct CatalogueFault
{
    int line = 0;
    int column = 0;
    wxString what;
    // Something the viewer does on purpose but the catalogue's writer may
    // not have meant: told, but the catalogue is shown whole.
    // cppcheck-suppress unusedStructMember ; read by describeFault and the maker
    bool note = false;
};

// What decoding a picture file through the viewer's load gave.
struct PictureVerdict
{
    enum class Outcome
    {
        decoded,
        unclaimed,     // no decoder claims its content
        undecodable,   // the decoder that claims it makes no picture of it
        noMemory       // too large for the memory the viewer leaves itself
    };
    // cppcheck-suppress unusedStructMember ; read by checkCatalogue
    Outcome outcome = Outcome::decoded;
    // cppcheck-suppress unusedStructMember ; read by checkCatalogue
    wxString reports;   // what the decoder said, "; " between reports
};

// Decodes the picture file at `path` (a path that names it as it stands)
// as the viewer would.
using PictureCheck = std::function<PictureVerdict(const wxString& path)>;

// The faults of the catalogue `file` read as the viewer reads it, its
// pictures' paths resolved from `folder` as the viewer resolves them: the
// file missing or unreadable, not well-formed (a bare "&", bytes that are
// not in the declared encoding, ...), another root than "photos", UTF-8
// text under a single-byte declaration, and for each photo, with its number
// and label: a picture that names no file, or several but for case, or
// (with `decode`) a file the viewer cannot decode; an empty or blank label.
// Notes: a picture found only by another reading of its path, a picture or
// field carried over from the photo before, a file listed twice. None for
// a catalogue whose every photo the viewer shows as written. Reads only;
// needs no display.
std::vector<CatalogueFault> checkCatalogue(const wxString& file, const wxString& folder,
                                           const PictureCheck& decode = {});

// A fault as one line for the user: "FILE, ligne L, colonne C : WHAT", a
// note's WHAT after "remarque : ".
wxString describeFault(const wxString& file, const CatalogueFault& fault);

#endif
