#ifndef PHOTOVIEWER_CATALOGUE_PATH_H
#define PHOTOVIEWER_CATALOGUE_PATH_H

#include <ctime>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "catalogue/foreignfolders.h"

// The file a catalogue's image path names, read as the catalogue's writer
// meant it. Catalogues are written on other systems and by hand: with
// backslashes (Windows), with another letter case than the file (Windows'
// file systems ignore case), on a line of their own (the text keeps its
// line break and indentation) or as a file:// URL.
//
// `img` itself when it names a file. Otherwise, each on the result of the
// one before, until one names a file: `img` without the white space around
// it; with its backslashes read as folder separators; with each component
// that names nothing replaced by the one entry of its folder that differs
// from it only in letter case (none when several do); and, when it is a
// file:// URL of this machine, its path, taken as it is and then with the
// same case matching. Then, on that path, each component that names nothing
// replaced by the one entry of its folder that matches it also under Unicode
// normalisation (a Mac writes "é" decomposed) and without trailing dots and
// spaces (which Windows ignores). Then, for an absolute path (POSIX, a drive
// letter, a share), the path under the catalogue's folder that it stands
// for by the catalogue's ForeignFolders, read the same ways; never a path
// outside that folder, never a path outside the foreign folder that stands
// for it. `img` unchanged when none of them names a file.
//
// Relative paths are taken from `base` (the working directory when empty);
// the result is relative to it too. Only the folders the path names are
// listed, and no step adds a "." or ".." of its own.

// Which reading found the file.
enum class PathReading
{
    asWritten,
    trimmed,         // without the white space around it
    separators,      // backslashes read as folder separators
    letterCase,      // a name in another letter case
    fileUrl,         // a file:// URL's path
    normalisation,   // a name under another Unicode normalisation, or without trailing dots and spaces
    foreignFolder    // an absolute path of another machine, under the folder that stands for the catalogue's
};

struct PictureLookup
{
    // cppcheck-suppress unusedStructMember ; read by the load, the maker and the check
    wxString path;   // the file found; `img` itself when none is
    bool found = false;
    PathReading reading = PathReading::asWritten;
    // When no file is found because several entries of a folder match a
    // name but for case: those entries, as paths from `base`.
    // cppcheck-suppress unusedStructMember ; read by the check
    std::vector<wxString> several;
    // For an absolute path of another machine: the foreign folder that
    // stands for the catalogue's on its root, when there is one, and the
    // path under the catalogue's folder it stands for (empty when it lies
    // outside that folder).
    // cppcheck-suppress unusedStructMember ; read by the check
    wxString foreignFolder;
    // cppcheck-suppress unusedStructMember ; read by the check
    wxString mapped;
};

// The catalogue's foreign folders (see ForeignFolders) for its image paths
// `imgs`, asked of the files under `base`: computed once for a catalogue.
ForeignFolders foreignFoldersOf(const std::vector<wxString>& imgs, const wxString& base = wxString());

// What `img` names under `base`, with `foreign` the catalogue's foreign folders.
PictureLookup lookUpPicture(const wxString& img, const wxString& base, const ForeignFolders& foreign);

// lookUpPicture's path.
wxString resolvePicturePath(const wxString& img, const wxString& base, const ForeignFolders& foreign);

// The same for a catalogue of this one path.
wxString resolvePicturePath(const wxString& img, const wxString& base = wxString());

// Replaces the clock, in seconds since the epoch, by which a folder changed
// in the last two seconds is listed again rather than trusted (a fuzzer,
// whose runs from a seed must not follow the time of day); an empty one is
// the system's. Returns the previous one.
std::function<time_t()> setFolderClock(std::function<time_t()> clock);

#endif
