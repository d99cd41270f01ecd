/*
 * Turns a list of photos into catalogue XML and looks after the files beside the catalogue:
 * temporaries, the backup ending in "~" and the numbered older backups. The two name tests decide
 * which files the cleanup considers deleting and which backups are counted. keepReplaced has to
 * succeed before the caller overwrites the catalogue, since it stores the old bytes first. The one
 * piece of shared state is the pending temporary's path, set by removeOnInterrupt and read by the
 * signal handler.
 */
#include "cataloguefiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/xml/xml.h>

#include "appendphotos.h"
#include "catalogue/reader.h"
#include "makerprogress.h"
#include "makertext.h"
#include "memory/budget.h"

namespace {

// An element holding `text`. The viewer's reader drops text made only of
// white space, so such a text is kept in a CDATA section, which it reads.
wxXmlNode* field(const char* name, const std::string& text)
{
    // The caller takes the node over by attaching it to a parent. An empty text gives an element
    // with no child at all.
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (!text.empty()) {
        const bool blank = text.find_first_not_of(" \t\n\r") == std::string::npos;
        element->AddChild(new wxXmlNode(blank ? wxXML_CDATA_SECTION_NODE : wxXML_TEXT_NODE,
                                        wxEmptyString, wxString::FromUTF8(text)));
    }
    return element;
}

}  // namespace

// Returns false with `document` untouched when saving fails. The document owns the root and,
// through it, each node added here, so nothing is deleted by hand.
bool serialise(const std::vector<Entry>& photos, std::string& document)
{
    wxXmlDocument doc;
    doc.SetFileEncoding("UTF-8");
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "photos");
    doc.SetRoot(root);
    wxXmlNode* last = nullptr;
    for (const Entry& photo : photos) {
        auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, "photo");
        element->AddChild(field("nom", labelOf(baseName(photo.file))));
        element->AddChild(field("img", photo.file));
        element->AddChild(field("lieu", std::string()));
        element->AddChild(field("date", photo.date));
        element->AddChild(field("theme", std::string()));
        // With `last` null the element becomes the first child. Remembering the last one keeps the
        // photos in order without walking the growing list of siblings for each insertion.
        root->InsertChildAfter(element, last);
        last = element;
    }
    wxMemoryOutputStream out;
    if (!doc.Save(out))
        return false;
    document.resize(out.GetLength());
    out.CopyTo(document.data(), document.size());
    return true;
}

// Loops because write may take only part: of 10 bytes, if 4 go out, the next call starts at offset
// 4 and asks for 6. On false, errno still holds the reason.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

namespace {

// The temporary catalogue exists while the pictures are decoded, which may
// take minutes: interrupted, the program removes it before it ends.
char pendingTemporary[PATH_MAX];

// Runs as a signal handler, so it sticks to a fixed buffer and calls allowed there. Restoring the
// default action and raising the signal again makes the process end by that signal, as its parent
// expects.
extern "C" void removePendingTemporary(int signal)
{
    if (pendingTemporary[0] != '\0')
        unlink(pendingTemporary);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void removeOnInterrupt(const std::string& path)
{
    // A path that would not fit with its final null is not registered, and the signals keep the
    // action they had.
    if (path.size() >= sizeof pendingTemporary)
        return;
    // Copied before the handlers are installed, so that they find a complete path.
    std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, removePendingTemporary);
}

bool isCatalogueFile(const std::string& name)
{
    const std::string stem = catalogueName;
    if (name == stem || name == stem + "~")
        return true;
    // Accepts "photos.xml.~12~": after the 12 characters of "photos.xml.~", the first non-digit
    // must be the final tilde. The length test asks for at least one digit, refusing
    // "photos.xml.~~".
    if (name.compare(0, stem.size() + 2, stem + ".~") == 0 && name.size() > stem.size() + 3 &&
        name.back() == '~')
        return name.find_first_not_of("0123456789", stem.size() + 2) == name.size() - 1;
    return false;
}

bool isTemporaryName(const std::string& name)
{
    const std::string stem = std::string(".") + catalogueName;
    for (const std::string& prefix : {stem + ".", stem + "~."}) {
        // The six characters are those mkostemp puts in place of its XXXXXX, as in
        // ".photos.xml.Ab3xY9".
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + long(prefix.size()), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            return true;
    }
    return false;
}

void removeStaleTemporaries(const std::string& folder, time_t runStart)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (isTemporaryName(name))
            stale.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : stale) {
        const std::string path = folder + "/" + name;
        // A symbolic link is refused and a FIFO does not block the open.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        // Deletes only a regular file of this user, last modified before the second the run
        // started, and not locked by another process through flock.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            info.st_mtime < runStart && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
}

bool readFile(const std::string& path, std::string& bytes)
{
    return readCatalogueFile(wxString(path.c_str(), *wxConvFileName), bytes, [](std::uint64_t size) {
        return MemoryBudget::process().admit(catalogueNeed(size));
    });
}

// Returning false tells the caller to leave the catalogue alone. The present backup gets a
// numbered name first, unless a numbered copy already has the same bytes.
bool keepReplaced(const std::string& folder, const std::string& target, const std::string& old,
                  mode_t mode)
{
    const std::string simple = target + "~";
    struct stat info;
    std::string previous;
    if (lstat(simple.c_str(), &info) == 0 && S_ISREG(info.st_mode) && readFile(simple, previous)) {
        // The backup already holds these bytes, so neither a numbered copy nor a rewrite is
        // needed.
        if (previous == old)
            return true;
        DIR* dir = opendir(folder.c_str());
        long highest = 0;
        bool held = false;
        if (dir) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                // Passes over the catalogue and its plain backup, whose names are too short to
                // carry a number.
                if (!isCatalogueFile(name) || name.size() <= std::strlen(catalogueName) + 3)
                    continue;
                // strtol stops at the closing tilde. Taking the highest number leaves gaps
                // unfilled: with 1 and 3 present, the next is 4.
                highest = std::max(highest, std::strtol(name.c_str() + std::strlen(catalogueName) + 2,
                                                        nullptr, 10));
                std::string numbered;
                if (!held && readFile(folder + "/" + name, numbered) && numbered == previous)
                    held = true;
            }
            closedir(dir);
        }
        if (!held) {
            const std::string numbered = target + ".~" + std::to_string(highest + 1) + "~";
            // link fails if the numbered name exists, so it cannot overwrite an older backup.
            if (link(simple.c_str(), numbered.c_str()) != 0) {
                complain(numbered, systemError(("impossible de garder l'ancien catalogue de " +
                                                simple + " ; rien n'est écrit").c_str(),
                                               errno));
                return false;
            }
            complain(simple, "l'ancien catalogue qu'il contenait est gardé sous " + numbered);
        }
    }
    TempFile backup(folder, ".photos.xml~");
    if (!backup.isOk() || !backup.commit(old, simple, true, mode)) {
        complain(simple, systemError("impossible de garder le catalogue précédent ; rien n'est écrit",
                                     backup.error));
        return false;
    }
    return true;
}

std::vector<std::string> commentedOut(const std::string& document)
{
    std::vector<std::string> paths;
    for (const std::string& comment : catalogueComments(document)) {
        for (std::size_t at = comment.find("<img>"); at != std::string::npos;
             at = comment.find("<img>", at + 5)) {
            // For "<img>a.jpg</img>", `at` is 0 and `end` 10, giving the 5 characters from offset
            // 5. An unclosed tag ends the search in that comment.
            const std::size_t end = comment.find("</img>", at + 5);
            if (end == std::string::npos)
                break;
            paths.push_back(unescapedMarkup(comment.substr(at + 5, end - at - 5)));
        }
    }
    return paths;
}
