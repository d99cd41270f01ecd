#ifndef PHOTOVIEWER_CATALOGUE_NAMES_H
#define PHOTOVIEWER_CATALOGUE_NAMES_H

#include <string>

#include <wx/string.h>

// File names compared as the systems that wrote a catalogue compare them.

// `name` in capitals, by Unicode's case mapping (the process's "C" locale
// knows only ASCII's).
std::wstring upperCaseName(const wxString& name);

// A name as Windows and macOS both see it: composed (NFC), without the
// trailing dots and spaces that Windows ignores, in capitals. A name made
// only of dots and spaces is kept whole.
std::wstring looseNameKey(const wxString& name);

#endif
