#ifndef PHOTOVIEWER_CATALOGUE_PATH_H
#define PHOTOVIEWER_CATALOGUE_PATH_H

#include <wx/string.h>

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
// letter, a share), its longest trailing part that names a file under
// `base` through those same readings; never a part that climbs out of it.
// `img` unchanged when none of them names a file.
//
// Relative paths are taken from `base` (the working directory when empty);
// the result is relative to it too. Only the folders the path names are
// listed, and no step adds a "." or ".." of its own.
wxString resolvePicturePath(const wxString& img, const wxString& base = wxString());

#endif
