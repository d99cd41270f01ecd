#ifndef PHOTOVIEWER_TOOLS_CATALOGUEFILES_H
#define PHOTOVIEWER_TOOLS_CATALOGUEFILES_H

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// A photo to list: its file, relative to the folder, and its date.
struct Entry
{
    std::string file;
    std::string date;
};

// The catalogue, as the bytes of a UTF-8 XML document. Every photo has all
// five fields, empty ones too: a missing field would repeat the previous
// photo's value in the viewer.
bool serialise(const std::vector<Entry>& photos, std::string& document);

bool writeAll(int fd, const std::string& bytes);

void removeOnInterrupt(const std::string& path);

// A file of the folder under a temporary name, renamed into place once
// complete, so that readers see the old catalogue or the new one, never a
// part. The new catalogue's is made before any picture is decoded: a
// folder it cannot be written in is found at once.
class TempFile
{
public:
    TempFile(const std::string& folder, const char* stem)
        : folder(folder), path(folder + "/" + stem + ".XXXXXX")
    {
        fd = mkostemp(path.data(), O_CLOEXEC);
        error = errno;
        // Held while the file is ours: another run removes only the
        // temporary files that no running maker holds.
        if (fd >= 0)
            flock(fd, LOCK_EX | LOCK_NB);
    }
    ~TempFile()
    {
        if (fd >= 0) {
            close(fd);
            unlink(path.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool isOk() const { return fd >= 0; }
    const std::string& name() const { return path; }

    // Writes `bytes` with permissions `mode` and renames the file to
    // `target`. Without `replace`, an existing target (even one made while
    // this program ran) is left alone. False with the reason in `error`.
    bool commit(const std::string& bytes, const std::string& target, bool replace, mode_t mode)
    {
        bool ok = fchmod(fd, mode) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
        error = errno;
        if (close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        fd = -1;

        if (ok && replace) {
            ok = rename(path.c_str(), target.c_str()) == 0;
            error = errno;
        } else if (ok) {
            ok = renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
            error = errno;
            if (!ok && (error == EINVAL || error == ENOSYS)) {
                // A file system without that flag: a hard link does not
                // replace an existing file either.
                ok = link(path.c_str(), target.c_str()) == 0;
                error = errno;
            }
        }
        unlink(path.c_str());   // gone already after a rename
        if (!ok)
            return false;

        // Make the new directory entry itself durable.
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }

    int error = 0;

private:
    std::string folder, path;
    int fd = -1;
};

// The catalogue, its backups and the maker's temporary files: never
// pictures, and not counted among the files to read.
bool isCatalogueFile(const std::string& name);

// A temporary file of the maker: ".photos.xml.XXXXXX" or ".photos.xml~.XXXXXX".
bool isTemporaryName(const std::string& name);

// Removes the temporary files a killed run left in `folder`: the maker's
// names, the user's own files, older than this run and held by no running
// maker.
void removeStaleTemporaries(const std::string& folder, time_t runStart);

// A backup of the catalogue, read as boundedly as the catalogue itself.
bool readFile(const std::string& path, std::string& bytes);

// Keeps `old`, the catalogue about to be replaced, as photos.xml~. What
// photos.xml~ held before goes to the next photos.xml.~N~ when it differs
// from `old` and from every numbered backup: no run loses a catalogue that
// holds what the newer ones lack, and repeated runs do not multiply copies.
bool keepReplaced(const std::string& folder, const std::string& target, const std::string& old,
                  mode_t mode);

// The paths of the img elements inside the comments of `document`: photos
// the user commented out, to keep out.
std::vector<std::string> commentedOut(const std::string& document);

#endif
