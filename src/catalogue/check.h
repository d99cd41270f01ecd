#ifndef PHOTOVIEWER_CATALOGUE_CHECK_H
#define PHOTOVIEWER_CATALOGUE_CHECK_H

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
};

// The faults of the catalogue `file` read as the viewer reads it, its
// pictures' paths resolved from `folder` as the viewer resolves them: the
// file missing or unreadable, not well-formed (a bare "&", bytes that are
// not in the declared encoding, ...), another root than "photos", and each
// photo whose picture names no file, with its number and label. None for
// a catalogue whose every photo the viewer shows. Reads only; needs no
// display.
std::vector<CatalogueFault> checkCatalogue(const wxString& file, const wxString& folder);

// A fault as one line for the user: "FILE, ligne L, colonne C : WHAT".
wxString describeFault(const wxString& file, const CatalogueFault& fault);

#endif
