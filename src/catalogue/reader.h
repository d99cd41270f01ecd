#ifndef PHOTOVIEWER_CATALOGUE_READER_H
#define PHOTOVIEWER_CATALOGUE_READER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

// Deeper catalogues are refused as unreadable; real ones nest three levels.
constexpr int maxCatalogueDepth = 10000;

// The texts of each photo element, as the viewer gives them to its records
// (each carried over from one photo to the next when the next has none).
struct PhotoTexts
{
    wxString nom;     // the label
    wxString img;     // the picture file's path, as written
    wxString lieu;    // the place
    wxString date;
    wxString theme;
};

// The fields in the order of the tables of names kept beside them (the
// element names, the check's French names): nom, img, lieu, date, theme.
enum PhotoField { fieldNom, fieldImg, fieldLieu, fieldDate, fieldTheme, photoFieldCount };
inline constexpr wxString PhotoTexts::*photoFields[photoFieldCount] = {
    &PhotoTexts::nom, &PhotoTexts::img, &PhotoTexts::lieu, &PhotoTexts::date, &PhotoTexts::theme};

// Whether a catalogue file of `size` bytes may be read and parsed with the
// memory left; an empty check admits any size.
using CatalogueSizeCheck = std::function<bool(std::uint64_t size)>;

// The most memory reading and parsing a catalogue of `size` bytes takes at
// once: the file's bytes, and its texts as the framework's wide strings
// (at most one character of 4 bytes for each byte of the file), with 1 MB
// for the parser's own state.
std::uint64_t catalogueNeed(std::uint64_t size);

// Reads the catalogue file at `path` whole into `bytes`, reading no more
// than the size it had when opened. False, with a line in the log saying
// why, when it cannot be opened (the framework's report), when it is not a
// regular file (a FIFO or a socket would block the reader, a device such as
// /dev/zero would never end), or when `mayRead` refuses its size.
bool readCatalogueFile(const wxString& path, std::string& bytes,
                       const CatalogueSizeCheck& mayRead = {});

// Parses the catalogue document held in `document` (read from `path`, which
// the reports name) and appends the texts of each of its photo elements to
// `photos`. False, with the parser's report in the log, when it is not
// well-formed XML or nests too deep.
bool parseCatalogueTexts(const std::string& document, const wxString& path,
                         std::vector<PhotoTexts>& photos);

// Reads the catalogue document at `path` and appends the texts of each of
// its photo elements to `photos`, without decoding any picture. Returns
// false, with the reports in the log, when the file cannot be read (see
// readCatalogueFile) or is not well-formed XML; a document with another
// root gives no photo and still returns true.
bool readCatalogueTexts(const wxString& path, std::vector<PhotoTexts>& photos,
                        const CatalogueSizeCheck& mayRead = {});

#endif
