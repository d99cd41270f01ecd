/*
 * Turns file system events on whole folders into one callback for a chosen set of files. watch()
 * stores the files' normalised paths and puts a watch on their folders; OnChange then normalises
 * each event's path the same way and calls `changed` on a match.
 */
#include "reload/cataloguewatch.h"

#include <wx/filename.h>
#include <wx/fswatcher.h>
#include <wx/log.h>

wxString watchedPath(const wxString& path)
{
    wxFileName name(path);
    // Both sides of the comparison pass through here; a relative path is completed from the
    // working directory at the time of the call.
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}

CatalogueWatch::CatalogueWatch(std::function<void()> changed) : changed(std::move(changed))
{
    Bind(wxEVT_FSWATCHER, &CatalogueWatch::OnChange, this);
}

CatalogueWatch::~CatalogueWatch() = default;

void CatalogueWatch::watch(const std::vector<wxString>& files)
{
    watchedFiles.clear();
    watchedFolders.clear();
    watcher.reset();
    for (const wxString& file : files) {
        const wxString path = watchedPath(file);
        watchedFiles.insert(path.ToStdWstring());
        // A set, so photos sharing a folder add it once.
        watchedFolders.insert(wxFileName(path).GetPath().ToStdWstring());
    }
    watcher = std::make_unique<wxFileSystemWatcher>();
    // Events come to this object, where the constructor bound OnChange.
    watcher->SetOwner(this);
    // A folder that cannot be watched (gone, or the system's watches used
    // up) is left out without a word: this is a convenience, the photos
    // shown are not affected.
    const wxLogNull quiet;
    for (const std::wstring& folder : watchedFolders)
        watcher->Add(wxFileName::DirName(folder),
                     wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME |
                         wxFSW_EVENT_MODIFY | wxFSW_EVENT_ATTRIB);
}

bool CatalogueWatch::concerns(const wxString& path) const
{
    return !path.empty() && watchedFiles.count(watchedPath(path).ToStdWstring()) != 0;
}

void CatalogueWatch::OnChange(wxFileSystemWatcherEvent& event)
{
    if (event.IsError() || event.GetChangeType() == wxFSW_EVENT_WARNING)
        return;
    // A rename is tested at both ends: an editor moving "a.tmp" onto "a.jpg" matches only by the
    // new path.
    if (concerns(event.GetPath().GetFullPath()) ||
        (event.GetChangeType() == wxFSW_EVENT_RENAME && concerns(event.GetNewPath().GetFullPath())))
        changed();
}
