#ifndef PHOTOVIEWER_SHOWINFOLDER_H
#define PHOTOVIEWER_SHOWINFOLDER_H

#include <memory>
#include <vector>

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

// How the desktop opener runs a program: the system's runs it without a
// shell; the tests record what would be run.
class ProgramRunner
{
public:
    virtual ~ProgramRunner() = default;
    // Whether `program` is an executable file in a folder of the PATH.
    virtual bool available(const wxString& program) = 0;
    // Runs `argv` to its end, handling no event meanwhile: its exit status,
    // -1 when it could not be run.
    virtual int run(const std::vector<wxString>& argv) = 0;
    // Starts `argv` without waiting for it: whether it started.
    virtual bool start(const std::vector<wxString>& argv) = 0;
};
std::unique_ptr<ProgramRunner> systemRunner();

// The command lines: ShowItems called with GLib's `gdbus` (which GTK
// brings), its arguments typed so that no introspection is needed; the
// folder opened with `xdg-open`.
std::vector<wxString> showItemsCommand(const wxString& uri);
std::vector<wxString> openFolderCommand(const wxString& folder);

// The opener of the desktop, through `runner`: each way false when its
// program is not on the PATH or fails (ShowItems fails when no file manager
// offers the interface).
std::unique_ptr<FolderOpener> desktopFolderOpener(std::unique_ptr<ProgramRunner> runner = systemRunner());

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
