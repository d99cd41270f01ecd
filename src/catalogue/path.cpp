#include "catalogue/path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

#include <uninorm.h>

#include <wx/filefn.h>
#include <wx/strconv.h>

namespace {

// The process runs in the "C" locale, whose case mapping knows only ASCII;
// the folding of "É" to "é" needs a Unicode one. C.UTF-8 is built into the
// C library; without it, ASCII is all that is matched.
wint_t upper(wint_t c)
{
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return unicode ? towupper_l(c, unicode) : towupper(c);
}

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
    // Windows drops from the names it makes).
    wxString matchCase(const wxString& path, bool loose = false) const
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
            if (!onlyMatchIn(folder.empty() ? wxString(".") : folder, part, loose, match))
                return wxString();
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
    // normalisation and trailing dots and spaces).
    bool onlyMatchIn(const wxString& folder, const wxString& name, bool loose, wxString& match) const
    {
        // The listings are the process's; pictures are looked for on
        // several threads during a load.
        static std::mutex listed;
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
        const auto found = names.find(loose ? looseKey(name) : upperCase(name));
        if (found == names.end() || found->second.count != 1)
            return false;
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

    static std::wstring upperCase(const wxString& name)
    {
        std::wstring capitals;
        capitals.reserve(name.length());
        for (wxUniChar c : name)
            capitals += wchar_t(upper(wint_t(c.GetValue())));
        return capitals;
    }

    // A name as Windows and macOS both see it: composed (NFC), without the
    // trailing dots and spaces that Windows ignores, in capitals. A name
    // made only of dots and spaces is kept whole.
    static std::wstring looseKey(const wxString& name)
    {
        wxString trimmed = name;
        while (!trimmed.empty() && (trimmed.GetChar(trimmed.length() - 1) == '.' ||
                                    trimmed.GetChar(trimmed.length() - 1) == ' '))
            trimmed.RemoveLast();
        if (trimmed.empty())
            trimmed = name;
        const wxScopedCharBuffer utf8 = trimmed.utf8_str();
        size_t length = 0;
        uint8_t* const composed = u8_normalize(
            UNINORM_NFC, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.length(), nullptr, &length);
        if (composed) {
            trimmed = wxString::FromUTF8(reinterpret_cast<const char*>(composed), length);
            free(composed);
        }
        return upperCase(trimmed);
    }

    static Listing* listingOf(const wxString& folder)
    {
        static std::unordered_map<std::string, Listing> listings;
        const std::string key(folder.fn_str());
        struct stat info;
        if (stat(key.c_str(), &info) != 0) {
            listings.erase(key);
            return nullptr;
        }
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        const auto known = listings.find(key);
        if (known != listings.end() && !known->second.racy && known->second.device == info.st_dev &&
            known->second.inode == info.st_ino && same(known->second.modified, info.st_mtim) &&
            same(known->second.changed, info.st_ctim))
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
        // A folder changed in the same tick of the file system's clock as
        // the listing keeps its times: a listing made so soon after a change
        // is not trusted again (file systems such as FAT count in seconds).
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        listing.racy = std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) + 2 >= now.tv_sec;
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

// A path that names a file of some machine from its root: a POSIX path, a
// Windows path with a drive letter ("C:/...", its backslashes already made
// separators) or a share ("//serveur/photos/..."). Its components after the
// root, in `parts`.
bool absoluteParts(const wxString& path, std::vector<wxString>& parts)
{
    wxString rest;
    if (path.StartsWith("/"))
        rest = path.Mid(1);
    else if (path.length() >= 3 && path[0].IsAscii() && isalpha(int(path[0].GetValue())) && path[1] == ':' && path[2] == '/')
        rest = path.Mid(3);
    else
        return false;
    parts.clear();
    wxString part;
    for (wxUniChar c : rest) {
        if (c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return !parts.empty();
}

}

wxString resolvePicturePath(const wxString& img, const wxString& base)
{
    const Resolver resolver(base);
    if (resolver.isFile(img))
        return img;

    // Each step is tried only when it changes something; the folders are
    // listed only when the cheaper readings have named nothing.
    wxString tried = img;
    const auto names = [&](const wxString& candidate) {
        if (candidate == tried)
            return false;
        tried = candidate;
        return resolver.isFile(candidate);
    };

    wxString text = img;
    text.Trim(true).Trim(false);   // spaces, tabs, line breaks
    if (names(text))
        return text;
    text.Replace("\\", "/");
    if (names(text))
        return text;
    const wxString matched = resolver.matchCase(text);
    if (names(matched))
        return matched;
    wxString urlPath;
    const bool url = localFileUrlPath(text, urlPath);
    if (url) {
        if (names(urlPath))
            return urlPath;
        const wxString urlMatched = resolver.matchCase(urlPath);
        if (names(urlMatched))
            return urlMatched;
    }

    // Names that differ from the file's only in their normalisation or in
    // trailing dots and spaces.
    const wxString path = url ? urlPath : text;
    const wxString loose = resolver.matchCase(path, true);
    if (names(loose))
        return loose;

    // A path of another machine, or of this one before its folder was
    // copied: the longest trailing part of it that names exactly one file
    // under the catalogue's folder, read as above. A trailing part that
    // climbs out of that folder is never tried.
    std::vector<wxString> parts;
    if (!absoluteParts(path, parts))
        return img;
    // No real path is nested deeper than this; a longer one (a hostile
    // catalogue's) would cost a listing per component for every tail.
    constexpr size_t deepest = 32;
    size_t first = parts.size();
    while (first > 0 && parts[first - 1] != ".." && parts.size() - first < deepest)
        --first;
    for (size_t from = first; from < parts.size(); ++from) {
        wxString tail = parts[from];
        for (size_t i = from + 1; i < parts.size(); ++i)
            tail += '/' + parts[i];
        if (names(tail))
            return tail;
        for (bool looser : {false, true}) {
            const wxString found = resolver.matchCase(tail, looser);
            if (names(found))
                return found;
        }
    }
    return img;
}
