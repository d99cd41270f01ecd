/*
 * Gathers the files under a folder as paths relative to it, in byte order within each folder,
 * descending into subfolders when asked. Folders are recognised by device and inode, so that one
 * reached twice, through a link or a mount, is not listed twice. realFolders maps the folders
 * reachable without following links below the root; listFiles consults that map beside `walked`,
 * its own record of folders entered. For a recursive listing, `real` has to be filled first.
 */
#include "folderwalk.h"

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

#include "cataloguefiles.h"
#include "makerprogress.h"
#include "makertext.h"

void realFolders(const std::string& folder, const std::string& relative, Walked& real)
{
    const std::string here = relative.empty() ? folder : folder + "/" + relative;
    DIR* dir = opendir(here.c_str());
    if (!dir)
        return;
    struct stat self;
    // The insertion is also the test: a folder already in the map keeps its first path and is not
    // descended into again.
    if (fstat(dirfd(dir), &self) != 0 ||
        !real.emplace(FileId{self.st_dev, self.st_ino}, relative).second) {
        closedir(dir);
        return;
    }
    // Names are gathered and the directory closed before descending, so a deep tree does not hold
    // one descriptor open per level.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] == '.')
            continue;   // ".", "..", and hidden
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems leave the type unset; lstat rather than stat, so that a link to a
        // folder is not followed here.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            isFolder = lstat((here + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names)
        realFolders(folder, relative.empty() ? name : relative + "/" + name, real);
}

// False only when this folder itself cannot be read, with nothing added from it; a failure further
// down sets `partial` and the walk goes on.
bool listFiles(const std::string& folder, const std::string& relative, bool recursive,
               std::vector<std::string>& files, std::vector<std::string>& subfolders, bool& partial,
               Walked& walked, const Walked& real)
{
    const std::string here = relative.empty() ? folder : folder + "/" + relative;
    DIR* dir = opendir(here.c_str());
    if (!dir) {
        complain(here, systemError("dossier illisible", errno));
        return false;
    }
    struct stat self;
    // Recorded before its entries are visited, so that a link back to a parent is found in
    // `walked` and cannot loop.
    if (fstat(dirfd(dir), &self) == 0)
        walked.emplace(FileId{self.st_dev, self.st_ino}, relative);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        // readdir returns null both at the end and on an error, told apart only by errno, which
        // push_back may have changed.
        errno = 0;
    }
    const int listError = errno;
    closedir(dir);
    if (listError != 0) {
        complain(here, systemError("dossier illisible", listError));
        return false;
    }
    // std::string compares its characters as unsigned char: byte order.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        const std::string full = folder + "/" + path;
        struct stat info;
        const bool known = lstat(full.c_str(), &info) == 0;
        const bool isLink = known && S_ISLNK(info.st_mode);
        if (recursive && name[0] == '.') {
            complain(full, "caché ; ignoré");
            continue;
        }
        // When recursive, stat overwrites `info` with the link's target, whose identity is looked
        // up below; a dangling link counts as a file.
        const bool isFolder = recursive ? stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                                        : known && S_ISDIR(info.st_mode);
        if (!isFolder) {
            if (!relative.empty() || !isCatalogueFile(name))
                files.push_back(path);
        } else if (!recursive) {
            // A hidden folder is not hinted at: --recursive skips it too.
            if (name[0] != '.')
                subfolders.push_back(path);
        } else {
            // Listed already, or to be listed under its own path.
            const FileId id{info.st_dev, info.st_ino};
            const auto seen = walked.find(id);
            // With a link "a" to a sibling folder "b", "a" comes first: `real` already knows "b",
            // so the link is skipped and "b" listed later. Only links are looked up there, as a
            // real folder would find itself.
            const auto own = isLink && seen == walked.end() ? real.find(id) : real.end();
            const std::string* listedAs = seen != walked.end() ? &seen->second
                                          : own != real.end() ? &own->second
                                                              : nullptr;
            if (listedAs) {
                complain(full, std::string(isLink ? "un lien vers le dossier "
                                                  : "le même dossier que celui ") +
                                   (listedAs->empty() ? "du catalogue"
                                                      : "listé sous " + shown(*listedAs)) +
                                   " ; ignoré");
                continue;
            }
            if (!listFiles(folder, path, true, files, subfolders, partial, walked, real))
                partial = true;
        }
    }
    return true;
}
