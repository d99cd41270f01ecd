#ifndef PHOTOVIEWER_CATALOGUE_FOREIGNFOLDERS_H
#define PHOTOVIEWER_CATALOGUE_FOREIGNFOLDERS_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

// An absolute path of some machine, read as that machine reads it.
struct ForeignPath
{
    // "C:" for a drive, "//SERVEUR/PHOTOS" for a share (both in capitals:
    // Windows ignores case), "/" for a POSIX root.
    // cppcheck-suppress unusedStructMember ; read in foreignfolders.cpp
    wxString root;
    // cppcheck-suppress unusedStructMember ; read in foreignfolders.cpp
    wxString written;   // the root as the path writes it, for messages
    // After the root, as written; "." dropped and ".." taking back the one
    // before it, never above the root, as Windows reads them.
    // cppcheck-suppress unusedStructMember ; read in foreignfolders.cpp
    std::vector<wxString> parts;
};

// `path` (its backslashes already made separators) read as an absolute
// path: "/...", "C:/...", "//serveur/photos/...", or "/C:/..." (a file
// URL's path on a drive). False for a relative path, or one that names no
// file below its root.
bool readForeignPath(const wxString& path, ForeignPath& foreign);

// Where the absolute paths of a catalogue written on another machine (or
// on this one before its folder was copied) lead: of the folders they lie
// under, the one that stands for the catalogue's folder, for each root.
//
// A camera names its files IMG_0001.jpg in every folder, so a trailing
// part of a path proves nothing alone; the evidence is the whole
// catalogue's. The folder that stands for the catalogue's is the one under
// which the most of its paths name a file once that folder is replaced by
// the catalogue's; of two as good, the deeper one; of two as good and as
// deep, neither (which was copied cannot be told). A path under it names
// what it names there, or nothing; a path outside it names nothing. Each
// drive, share or root has a folder of its own, on its own paths.
class ForeignFolders
{
public:
    // The file that `relative`, a path under the catalogue's folder, names
    // there, through the readings that never change a folder (letter case,
    // normalisation, trailing dots and spaces); empty when none.
    using Probe = std::function<wxString(const wxString& relative)>;

    ForeignFolders() = default;
    // From the catalogue's absolute paths that name no file as they stand.
    ForeignFolders(const std::vector<ForeignPath>& paths, const Probe& probe);

    // The path under the catalogue's folder that `path` stands for; false
    // when its root has no folder for the catalogue's or it lies outside it.
    bool map(const ForeignPath& path, wxString& relative) const;

    // The folder that stands for the catalogue's on `root`, written as a
    // path of its machine ("C:/Users/x/Vacances"); empty when there is none.
    wxString folderOf(const wxString& root) const;

private:
    struct Folder
    {
        // cppcheck-suppress unusedStructMember ; read in foreignfolders.cpp
        std::vector<std::wstring> keys;   // its components as compared
        // cppcheck-suppress unusedStructMember ; read in foreignfolders.cpp
        wxString shown;
    };
    std::map<wxString, Folder> byRoot;
};

#endif
