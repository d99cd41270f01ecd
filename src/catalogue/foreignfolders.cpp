#include "catalogue/foreignfolders.h"

#include <cctype>
#include <utility>

#include "catalogue/names.h"

namespace {

// No real path is nested deeper than this below the folder that stands for
// the catalogue's; a longer one (a hostile catalogue's) would cost a look
// at the folder for every component.
constexpr size_t deepest = 32;
// Nor is one this long; a hostile one is no evidence.
constexpr size_t longest = 4 * deepest;

bool isDrive(const wxString& path, size_t at)
{
    return path.length() >= at + 2 && path[at].IsAscii() &&
           std::isalpha(int(path[at].GetValue())) && path[at + 1] == ':' &&
           (path.length() == at + 2 || path[at + 2] == '/');
}

// Windows and its shares ignore case, normalisation and trailing dots in
// folder names; a POSIX machine's names are its bytes.
std::wstring keyOf(const wxString& root, const wxString& part)
{
    return root == "/" ? part.ToStdWstring() : looseNameKey(part);
}

wxString joined(const std::vector<wxString>& parts, size_t from, size_t to)
{
    wxString path;
    for (size_t i = from; i < to; ++i)
        path += (i == from ? "" : "/") + parts[i];
    return path;
}

}

bool readForeignPath(const wxString& path, ForeignPath& foreign)
{
    wxString rest;
    if (path.StartsWith("//")) {
        // \\serveur\photos\...: the share is the root, as a drive is.
        const wxString after = path.Mid(2);
        const wxString server = after.BeforeFirst('/');
        const wxString share = after.AfterFirst('/').BeforeFirst('/');
        if (server.empty() || share.empty())
            return false;
        foreign.written = "//" + server + "/" + share;
        foreign.root = wxString(upperCaseName(foreign.written));
        rest = after.AfterFirst('/').AfterFirst('/');
    } else if (isDrive(path, 0) || (path.StartsWith("/") && isDrive(path, 1))) {
        const size_t at = path[0] == '/' ? 1 : 0;
        foreign.written = path.Mid(at, 2);
        foreign.root = foreign.written.Upper();
        rest = path.Mid(at + 2);
    } else if (path.StartsWith("/")) {
        foreign.root = foreign.written = "/";
        rest = path.Mid(1);
    } else {
        return false;
    }
    foreign.parts.clear();
    wxString part;
    const auto take = [&] {
        if (part == "..") {
            if (!foreign.parts.empty())
                foreign.parts.pop_back();
        } else if (!part.empty() && part != ".") {
            foreign.parts.push_back(part);
        }
        part.clear();
    };
    for (wxUniChar c : rest) {
        if (c == '/')
            take();
        else
            part += c;
    }
    take();
    return !foreign.parts.empty();
}

ForeignFolders::ForeignFolders(const std::vector<ForeignPath>& paths, const Probe& probe)
{
    struct Candidate
    {
        size_t count = 0;   // paths under it that name a file once it is replaced
        size_t depth = 0;
        wxString shown;
    };
    // Each root as the catalogue first writes it, for messages.
    std::map<wxString, wxString> shownRoots;
    for (const ForeignPath& path : paths)
        shownRoots.emplace(path.root, path.written);
    // A path listed several times is asked about once and counts each time.
    std::map<std::pair<wxString, std::vector<wxString>>, size_t> listed;
    for (const ForeignPath& path : paths)
        if (path.parts.size() <= longest)
            ++listed[{path.root, path.parts}];
    std::map<wxString, std::map<std::vector<std::wstring>, Candidate>> candidates;
    for (const auto& [written, times] : listed) {
        const ForeignPath path{written.first, wxString(), written.second};
        auto& ofRoot = candidates[path.root];
        const size_t n = path.parts.size();
        std::vector<std::wstring> keys;
        for (size_t k = 0; k < n; ++k) {
            if (n - k <= deepest && !probe(joined(path.parts, k, n)).empty()) {
                Candidate& c = ofRoot[keys];
                const bool first = c.count == 0;
                c.count += times;
                if (first) {
                    c.depth = k;
                    c.shown = shownRoots[path.root] + (path.root == "/" ? "" : "/") +
                              joined(path.parts, 0, k);
                }
            }
            keys.push_back(keyOf(path.root, path.parts[k]));
        }
    }
    for (const auto& [root, folders] : candidates) {
        const std::pair<const std::vector<std::wstring>, Candidate>* best = nullptr;
        bool tied = false;
        for (const auto& folder : folders) {
            const Candidate& c = folder.second;
            if (!best || c.count > best->second.count ||
                (c.count == best->second.count && c.depth > best->second.depth)) {
                best = &folder;
                tied = false;
            } else if (c.count == best->second.count && c.depth == best->second.depth) {
                tied = true;
            }
        }
        if (best && !tied)
            byRoot[root] = Folder{best->first, best->second.shown};
    }
}

bool ForeignFolders::map(const ForeignPath& path, wxString& relative) const
{
    const auto found = byRoot.find(path.root);
    if (found == byRoot.end())
        return false;
    const std::vector<std::wstring>& keys = found->second.keys;
    if (path.parts.size() <= keys.size())
        return false;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keyOf(path.root, path.parts[i]) != keys[i])
            return false;
    relative = joined(path.parts, keys.size(), path.parts.size());
    return true;
}

wxString ForeignFolders::folderOf(const wxString& root) const
{
    const auto found = byRoot.find(root);
    return found == byRoot.end() ? wxString() : found->second.shown;
}
