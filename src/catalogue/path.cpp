#include "catalogue/path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <ctime>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/strconv.h>

#include "catalogue/names.h"

namespace {

class Resolver
{
public:
    explicit Resolver(const wxString& base) : base(base) {}

    bool isFile(const wxString& path) const { return !path.empty() && wxFileExists(full(path)); }

    // `path` with each component that names nothing replaced by its folder's
    // one entry that differs from it only in case; empty when a component
    // has no such entry, or several. `loose` also matches names that differ
    // in their Unicode normalisation (macOS stores names decomposed, most
    // other systems precomposed) or in trailing dots and spaces (which
    // Windows drops from the names it makes). When a component matches
    // several entries and `several` is given and still empty, it gets them.
    wxString matchCase(const wxString& path, bool loose = false,
                       std::vector<wxString>* several = nullptr) const
    {
        if (path.empty())
            return wxString();
        const bool absolute = path[0] == '/';
        const std::vector<wxString> parts = split(absolute ? path.Mid(1) : path);
        wxString done = absolute ? "/" : "";
        for (size_t i = 0; i < parts.size(); ++i) {
            const wxString folder = done;
            if (i > 0)
                done += '/';
            const wxString& part = parts[i];
            if (part.empty() || part == "." || part == ".." || exists(done + part)) {
                done += part;
                continue;
            }
            wxString match;
            std::vector<wxString> matches;
            const bool asked = several && several->empty();
            if (!onlyMatchIn(folder.empty() ? wxString(".") : folder, part, loose, match,
                             asked ? &matches : nullptr)) {
                if (asked) {
                    std::sort(matches.begin(), matches.end());
                    std::transform(matches.begin(), matches.end(), std::back_inserter(*several),
                                   [&done](const wxString& name) { return done + name; });
                }
                return wxString();
            }
            done += match;
        }
        return done;
    }

private:
    wxString full(const wxString& path) const
    {
        return base.empty() || path.StartsWith("/") ? path : base + '/' + path;
    }

    bool exists(const wxString& path) const
    {
        struct stat info;
        return lstat(full(path).fn_str(), &info) == 0;
    }

    // The one entry of `folder` that is `name` but for case (and, `loose`,
    // normalisation and trailing dots and spaces); all of them in `several`,
    // when given, if there are more than one.
    bool onlyMatchIn(const wxString& folder, const wxString& name, bool loose, wxString& match,
                     std::vector<wxString>* several) const
    {
        const std::lock_guard<std::mutex> lock(listed);
        Listing* listing = listingOf(full(folder));
        if (!listing)
            return false;
        if (loose && !listing->looseMade) {
            for (const wxString& entry : listing->names) {
                Listing::Entry& e = listing->byLoose[looseKey(entry)];
                if (e.count++ == 0)
                    e.name = entry;
            }
            listing->looseMade = true;
        }
        const auto& names = loose ? listing->byLoose : listing->byUpper;
        const std::wstring key = loose ? looseKey(name) : upperCase(name);
        const auto found = names.find(key);
        if (found == names.end())
            return false;
        if (found->second.count != 1) {
            if (several)
                std::copy_if(listing->names.begin(), listing->names.end(),
                             std::back_inserter(*several), [&](const wxString& entry) {
                                 return (loose ? looseKey(entry) : upperCase(entry)) == key;
                             });
            return false;
        }
        match = found->second.name;
        return true;
    }

    // A folder's entries by their names in capitals. A catalogue written on
    // Windows may name thousands of files of one folder in another case:
    // the folder is listed once, and again only when it has changed.
    struct Listing
    {
        struct Entry
        {
            wxString name;
            int count = 0;   // how many entries have these capitals
        };
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{}, changed{};
        bool racy = false;
        std::unordered_map<std::wstring, Entry> byUpper;
        // By looseKey, made from `names` the first time it is needed: most
        // catalogues never need it, and normalising costs.
        std::unordered_map<std::wstring, Entry> byLoose;
        bool looseMade = false;
        std::vector<wxString> names;
    };

    // The two checks below compare times and file numbers, which differ from
    // one run of a program to the next: the fuzzers do not steer by them
    // (fuzz/CMakeLists.txt), so that their runs from a seed stay the same.

    // Whether `known` was made from the folder as `info` finds it now, and
    // may be trusted.
    static bool folderListingStillTrue(const Listing& known, const struct stat& info)
    {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return !known.racy && known.device == info.st_dev && known.inode == info.st_ino &&
               same(known.modified, info.st_mtim) && same(known.changed, info.st_ctim);
    }

    // Whether a folder changed in the same tick of the file system's clock
    // as a listing of it now would keep: a listing made so soon after a
    // change is not trusted again (file systems such as FAT count in seconds).
    static bool folderChangedLately(const struct stat& info)
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (folderClock)
            now.tv_sec = folderClock();
        return std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) + 2 >= now.tv_sec;
    }

public:
    // The listings are the process's; pictures are looked for on several
    // threads during a load. The clock is read and set under the same lock.
    static inline std::mutex listed;
    static inline std::function<time_t()> folderClock;

private:

    static std::wstring upperCase(const wxString& name) { return upperCaseName(name); }
    static std::wstring looseKey(const wxString& name) { return looseNameKey(name); }

    static Listing* listingOf(const wxString& folder)
    {
        static std::unordered_map<std::string, Listing> listings;
        const std::string key(folder.fn_str());
        struct stat info;
        if (stat(key.c_str(), &info) != 0) {
            listings.erase(key);
            return nullptr;
        }
        const auto known = listings.find(key);
        if (known != listings.end() && folderListingStillTrue(known->second, info))
            return &known->second;

        DIR* dir = opendir(key.c_str());
        if (!dir) {
            listings.erase(key);
            return nullptr;
        }
        Listing listing;
        listing.device = info.st_dev;
        listing.inode = info.st_ino;
        listing.modified = info.st_mtim;
        listing.changed = info.st_ctim;
        listing.racy = folderChangedLately(info);
        while (const dirent* entry = readdir(dir)) {
            const wxString name(entry->d_name, *wxConvFileName);
            if (name.empty() || name == "." || name == "..")
                continue;   // also a name the file-name encoding cannot read
            Listing::Entry& e = listing.byUpper[upperCase(name)];
            if (e.count++ == 0)
                e.name = name;
            listing.names.push_back(name);
        }
        closedir(dir);
        Listing& kept = listings[key];
        kept = std::move(listing);
        return &kept;
    }

    static std::vector<wxString> split(const wxString& path)
    {
        std::vector<wxString> parts(1);
        for (wxUniChar c : path) {
            if (c == '/')
                parts.emplace_back();
            else
                parts.back() += c;
        }
        return parts;
    }

    const wxString base;
};

}

std::function<time_t()> setFolderClock(std::function<time_t()> clock)
{
    const std::lock_guard<std::mutex> lock(Resolver::listed);
    std::function<time_t()> previous = std::move(Resolver::folderClock);
    Resolver::folderClock = std::move(clock);
    return previous;
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path of a file:// URL of this machine (file:///path or
// file://localhost/path), its %XX escapes decoded as UTF-8. Refused: other
// hosts, a bad escape, an escaped NUL or "/" (a separator the path does not
// show), and a "." or ".." that only the decoding makes.
bool localFileUrlPath(const wxString& text, wxString& path)
{
    if (!text.Lower().StartsWith("file://"))
        return false;
    wxString rest = text.Mid(7);
    if (rest.Lower().StartsWith("localhost/"))
        rest = rest.Mid(9);
    if (!rest.StartsWith("/"))
        return false;
    const size_t end = rest.find_first_of("?#");
    if (end != wxString::npos)
        rest.Truncate(end);

    const std::string raw(rest.utf8_str());
    std::string decoded, rawPart, part;
    for (size_t i = 0; i <= raw.size(); ++i) {
        if (i == raw.size() || raw[i] == '/') {
            if ((part == "." || part == "..") && rawPart != part)
                return false;
            rawPart.clear();
            part.clear();
            if (i < raw.size())
                decoded += '/';
            continue;
        }
        char c = raw[i];
        rawPart += c;
        if (c == '%') {
            const int high = i + 2 < raw.size() ? hexDigit(raw[i + 1]) : -1;
            const int low = high >= 0 ? hexDigit(raw[i + 2]) : -1;
            if (low < 0)
                return false;
            c = char(high * 16 + low);
            if (c == '\0' || c == '/')
                return false;
            rawPart += raw.substr(i + 1, 2);
            i += 2;
        }
        part += c;
        decoded += c;
    }
    path = wxString::FromUTF8(decoded);
    return !path.empty();
}

// The path that the readings of another machine's path start from: `img`
// without the white space around it, its backslashes made separators, and
// of a file:// URL of this machine, its path.
wxString readable(const wxString& img)
{
    wxString text = img;
    text.Trim(true).Trim(false);
    text.Replace("\\", "/");
    wxString urlPath;
    return localFileUrlPath(text, urlPath) ? urlPath : text;
}

// The readings that keep to the folders the path itself names; true when
// one of them names a file.
bool lookUpHere(const wxString& img, const Resolver& resolver, PictureLookup& lookup)
{
    lookup.path = img;
    if (resolver.isFile(img)) {
        lookup.found = true;
        return true;
    }
    // Each step is tried only when it changes something; the folders are
    // listed only when the cheaper readings have named nothing.
    wxString tried = img;
    const auto names = [&](const wxString& candidate, PathReading reading) {
        if (candidate == tried)
            return false;
        tried = candidate;
        if (!resolver.isFile(candidate))
            return false;
        lookup.path = candidate;
        lookup.found = true;
        lookup.reading = reading;
        lookup.several.clear();
        return true;
    };

    wxString text = img;
    text.Trim(true).Trim(false);   // spaces, tabs, line breaks
    if (names(text, PathReading::trimmed))
        return true;
    text.Replace("\\", "/");
    if (names(text, PathReading::separators))
        return true;
    if (names(resolver.matchCase(text, false, &lookup.several), PathReading::letterCase))
        return true;
    wxString urlPath;
    const bool url = localFileUrlPath(text, urlPath);
    if (url) {
        if (names(urlPath, PathReading::fileUrl))
            return true;
        if (names(resolver.matchCase(urlPath, false, &lookup.several), PathReading::fileUrl))
            return true;
    }

    // Names that differ from the file's only in their normalisation or in
    // trailing dots and spaces.
    const wxString path = url ? urlPath : text;
    return names(resolver.matchCase(path, true, &lookup.several), PathReading::normalisation);
}

// The file that `relative`, a path under the resolver's folder, names
// there as it is, in another case, or under another normalisation.
wxString findUnder(const wxString& relative, const Resolver& resolver,
                   std::vector<wxString>* several)
{
    if (resolver.isFile(relative))
        return relative;
    for (bool loose : {false, true}) {
        const wxString found = resolver.matchCase(relative, loose, several);
        if (resolver.isFile(found))
            return found;
    }
    return wxString();
}

}

ForeignFolders foreignFoldersOf(const std::vector<wxString>& imgs, const wxString& base)
{
    const Resolver resolver(base);
    std::vector<ForeignPath> paths;
    for (const wxString& img : imgs) {
        // Only an absolute path can be another machine's: the others cost
        // nothing here.
        ForeignPath path;
        if (!readForeignPath(readable(img), path))
            continue;
        PictureLookup here;
        if (!lookUpHere(img, resolver, here))
            paths.push_back(std::move(path));
    }
    return ForeignFolders(paths, [&resolver](const wxString& relative) {
        return findUnder(relative, resolver, nullptr);
    });
}

PictureLookup lookUpPicture(const wxString& img, const wxString& base, const ForeignFolders& foreign)
{
    const Resolver resolver(base);
    PictureLookup lookup;
    if (lookUpHere(img, resolver, lookup))
        return lookup;

    // A path of another machine, or of this one before its folder was
    // copied: only by the folder that stands for the catalogue's.
    ForeignPath path;
    if (!readForeignPath(readable(img), path))
        return lookup;
    lookup.foreignFolder = foreign.folderOf(path.root);
    wxString relative;
    if (!foreign.map(path, relative))
        return lookup;
    lookup.mapped = relative;
    lookup.several.clear();
    const wxString found = findUnder(relative, resolver, &lookup.several);
    if (!found.empty()) {
        lookup.path = found;
        lookup.found = true;
        lookup.reading = PathReading::foreignFolder;
        lookup.several.clear();
    }
    return lookup;
}

wxString resolvePicturePath(const wxString& img, const wxString& base, const ForeignFolders& foreign)
{
    return lookUpPicture(img, base, foreign).path;
}

wxString resolvePicturePath(const wxString& img, const wxString& base)
{
    return resolvePicturePath(img, base, foreignFoldersOf({img}, base));
}
