#ifndef PHOTOVIEWER_SHOWINFOLDER_H
#define PHOTOVIEWER_SHOWINFOLDER_H

#include <memory>

#include <wx/string.h>

// How the desktop is asked to show a file in its folder. The program's own
// runs programs of the desktop; the tests give one that records the calls.
class FolderOpener
{
public:
    virtual ~FolderOpener() = default;
    // The file manager's org.freedesktop.FileManager1.ShowItems over D-Bus,
    // for the file at `uri`: true when the file manager took it.
    virtual bool showItems(const wxString& uri) = 0;
    // The folder opened by the desktop's opener (xdg-open): true when it started.
    virtual bool openFolder(const wxString& folder) = 0;
};

// The opener of the desktop: `gdbus call` (GLib's, which GTK brings) for
// ShowItems, `xdg-open` for the folder; each false when its program is not
// on the PATH or fails.
std::unique_ptr<FolderOpener> desktopFolderOpener();

// A local file's URI: file:// and the absolute path, every byte of its
// UTF-8 but letters, digits, "-._~/" written as %XX.
wxString fileUri(const wxString& absolutePath);

// What became of a request to show a file in its folder.
enum class FolderShown
{
    selected,      // the file manager shows the folder with the file selected
    folderOnly,    // the folder is open, the file not selected
    noFile,        // the photo names no file
    noOpener       // neither the file manager nor the opener is there
};

// Shows the picture file `path` (as the catalogue names it, relative to
// the working directory) in its folder: the file manager's ShowItems
// first, else the folder opened.
FolderShown showInFolder(const wxString& path, FolderOpener& opener);

// What the user is told when it failed; empty when it did not.
wxString folderShownMessage(FolderShown shown, const wxString& path);

#endif
