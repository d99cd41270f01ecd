#ifndef PHOTOVIEWER_CATALOGUEWATCH_H
#define PHOTOVIEWER_CATALOGUEWATCH_H

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <wx/event.h>
#include <wx/fswatcher.h>
#include <wx/string.h>

// Tells when the catalogue file or one of the pictures it lists changes on
// disk: written, replaced (by a rename, as editors save), removed, created.
// The system says so (inotify, through the framework's watcher) on the
// folders that hold them, one watch a folder whatever the number of
// photos, and nothing runs while nothing changes; a change to another file
// of those folders is not told. It only tells: what to do is the owner's.
// The framework's watcher needs the event loop to be running.
class CatalogueWatch : public wxEvtHandler
{
public:
    explicit CatalogueWatch(std::function<void()> changed);
    ~CatalogueWatch() override;
    CatalogueWatch(const CatalogueWatch&) = delete;
    CatalogueWatch& operator=(const CatalogueWatch&) = delete;

    // Watches `files` (paths as the program opens them, relative to the
    // working directory or absolute) from now on, and no other.
    void watch(const std::vector<wxString>& files);

    // The folders watched now.
    size_t folders() const { return watchedFolders.size(); }

private:
    void OnChange(wxFileSystemWatcherEvent& event);
    bool concerns(const wxString& path) const;

    std::function<void()> changed;
    std::unique_ptr<wxFileSystemWatcher> watcher;
    std::unordered_set<std::wstring> watchedFiles;     // absolute, normalised
    std::unordered_set<std::wstring> watchedFolders;
};

// A path as the watch compares it: absolute, "." and ".." taken out.
wxString watchedPath(const wxString& path);

#endif
