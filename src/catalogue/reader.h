#ifndef PHOTOVIEWER_CATALOGUE_READER_H
#define PHOTOVIEWER_CATALOGUE_READER_H

#include <vector>

#include <wx/string.h>

// Deeper catalogues are refused as unreadable; real ones nest three levels.
constexpr int maxCatalogueDepth = 10000;

// The texts of each photo element, as the viewer gives them to its records
// (nom, img, lieu, date, theme, carried over from one photo to the next).
struct PhotoTexts
{
    // cppcheck-suppress unusedStructMember ; read by the load and the catalogue maker
    wxString fields[5];
};

// Reads the catalogue document at `path` and appends the texts of each of
// its photo elements to `photos`, without decoding any picture. Returns
// false, with the reports in the log, when the file cannot be read or is
// not well-formed XML; a document with another root gives no photo and
// still returns true.
bool readCatalogueTexts(const wxString& path, std::vector<PhotoTexts>& photos);

#endif
