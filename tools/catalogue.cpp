// photoviewer-catalogue: writes the catalogue photos.xml of a folder of
// pictures, one photo element per picture the viewer can decode.
//
// File names are kept as the bytes the system gives: they are read,
// sorted and opened as such, and only turned into text (UTF-8) for the
// catalogue, so nothing depends on the locale. The program needs no
// display: it uses only wxWidgets' base, XML and image code.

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
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include "appendphotos.h"
#include "catalogue/check.h"
#include "catalogue/path.h"
#include "catalogue/reader.h"
#include "launchtarget.h"
#include "load/checkpicture.h"
#include "load/decodeclient.h"
#include "memory/budget.h"
#include "picture/avif.h"
#include "picture/exif.h"
#include "picture/file.h"
#include "picture/handlers.h"
#include "picture/heif.h"
#include "picture/jxl.h"
#include "picture/metadata.h"
#include "picture/raw.h"
#include "picture/webp.h"

namespace {

const char program[] = "photoviewer-catalogue";
const char catalogueName[] = "photos.xml";

enum ExitCode
{
    exitWritten = 0,     // every picture is listed
    exitPartial = 1,     // written, but some files could not be read or listed
    exitUsage = 2,       // bad command line
    exitNotWritten = 3   // nothing written: folder unreadable, catalogue exists, I/O error
};

const char usage[] =
    "Utilisation : photoviewer-catalogue [--force] DOSSIER\n"
    "         ou : photoviewer-catalogue --update DOSSIER\n"
    "         ou : photoviewer-catalogue --check [DOSSIER | DOSSIER/photos.xml]\n"
    "Écrit DOSSIER/photos.xml, le catalogue que lit photoviewer : chaque image de\n"
    "DOSSIER (avec --recursive, de ses sous-dossiers aussi), dans l'ordre des octets\n"
    "des noms de fichiers.\n"
    "Chaque photo a pour nom celui de son fichier sans extension, pour image le nom\n"
    "du fichier, pour date celle de la prise de vue, lue dans les données Exif d'une\n"
    "photo JPEG, HEIF, AVIF, WebP ou JPEG XL ou dans un fichier brut d'appareil photo\n"
    "quand il en a une, et un lieu et un thème vides.\n"
    "\n"
    "  -u, --update     ajoute à un photos.xml existant les images qu'il ne nomme pas\n"
    "                   encore, après ses propres photos, en gardant tout ce qu'il\n"
    "                   contient tel quel ; les photos dont le fichier a disparu sont\n"
    "                   nommées, et gardées\n"
    "  -f, --force      remplace un photos.xml existant\n"
    "      --check      n'écrit rien : dit, avec ligne et colonne, ce que le\n"
    "                   visualiseur montrerait mal de DOSSIER/photos.xml (celui du\n"
    "                   dossier courant par défaut) : fichier mal formé, image\n"
    "                   introuvable ou illisible, nom vide, encodage mal déclaré ;\n"
    "                   et en remarque ce qu'il montre autrement qu'écrit ; code de\n"
    "                   sortie 0 sans faute, 1 sinon\n"
    "  -r, --recursive  liste aussi les images des sous-dossiers, sous des chemins\n"
    "                   relatifs à DOSSIER, les noms de chaque dossier dans l'ordre\n"
    "                   des octets\n"
    "  -h, --help       affiche cette aide et quitte\n"
    "      --version    affiche la version et quitte\n"
    "\n"
    "Le catalogue que remplace --update ou --force est gardé sous photos.xml~ ;\n"
    "celui que photos.xml~ contenait, s'il diffère, sous photos.xml.~N~ (dit sur la\n"
    "sortie d'erreur).\n"
    "Les photos commentées en XML comptent comme nommées : --update n'ajoute pas\n"
    "leurs images. --recursive ignore les fichiers et dossiers cachés, liste un\n"
    "dossier sous son propre chemin et ne suit un lien vers un dossier que s'il est\n"
    "le seul chemin vers lui.\n"
    "L'avancement s'affiche sur la sortie d'erreur quand c'est un terminal.\n"
    "\n"
    "Code de sortie : 0 quand le catalogue est écrit avec toutes les images, 1 quand\n"
    "il est écrit mais que des images n'ont pu être lues ou décodées, ou que\n"
    "des photos du catalogue ne nomment aucun fichier (elles sont nommées sur la\n"
    "sortie d'erreur), 2 pour une erreur d'utilisation, 3 quand rien n'est écrit.\n";

// The system's own text for the errors a maker meets, as a French system
// says them (glibc's French messages); the process runs in the "C" locale,
// whose texts are English. Others as the system gives them.
std::string systemText(int error)
{
    switch (error) {
    case EACCES: return "Permission non accordée";
    case EPERM: return "Opération non permise";
    case ENOENT: return "Aucun fichier ou dossier de ce type";
    case ENOTDIR: return "N'est pas un dossier";
    case EISDIR: return "est un dossier";
    case EEXIST: return "Le fichier existe";
    case ENOSPC: return "Aucun espace disponible sur le périphérique";
    case EDQUOT: return "Quota de disque dépassé";
    case EROFS: return "Système de fichiers accessible en lecture seulement";
    case EIO: return "Erreur d'entrée/sortie";
    case ENOMEM: return "Impossible d'allouer de la mémoire";
    case ENAMETOOLONG: return "Nom de fichier trop long";
    case ELOOP: return "Trop de niveaux de liens symboliques";
    case EMFILE: return "Trop de fichiers ouverts";
    default: return std::strerror(error);
    }
}

// True when `text` is valid UTF-8; with `xml`, also only made of characters
// an XML 1.0 document can hold (no control characters but tab, line feed
// and carriage return).
bool isText(const std::string& text, bool xml)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned long c = *p++;
        int more = 0;
        unsigned long least = 0;
        if (c < 0x80) {
            if (xml && c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            c &= 0x1f, more = 1, least = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            c &= 0x0f, more = 2, least = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            c &= 0x07, more = 3, least = 0x10000;
        } else {
            return false;
        }
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xc0) != 0x80)
                return false;
            c = c << 6 | (*p & 0x3f);
        }
        if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;
        if (xml && (c == 0xfffe || c == 0xffff))
            return false;
    }
    return true;
}

// A file name as shown in messages: control characters, and the bytes of
// a name that is not UTF-8, are escaped so that a hostile name cannot
// rewrite the terminal.
std::string shown(const std::string& name)
{
    const bool utf8 = isText(name, false);
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && !utf8)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The progress line on a terminal: the count and the file being read, at
// most a few times a second (a terminal that scrolls 20 000 names slows the
// maker down), written over itself and cleared for any other message.
class Progress
{
public:
    Progress() : on(isatty(STDERR_FILENO) == 1) {}

    void show(std::size_t done, std::size_t total, const std::string& file)
    {
        if (!on)
            return;
        const Clock::time_point now = Clock::now();
        if (shown && now - last < std::chrono::milliseconds(200))
            return;
        last = now;
        std::string line = std::to_string(done + 1) + "/" + std::to_string(total) + " " + file;
        winsize size{};
        const std::size_t width =
            ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
        if (line.size() > width)   // never wrapped: \r goes back only to the line's start
            line = truncated(line, width);
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        shown = true;
    }

    void clear()
    {
        if (shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            shown = false;
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    // The start of `line` within `width` columns, cut between characters.
    static std::string truncated(const std::string& line, std::size_t width)
    {
        std::size_t end = 0, columns = 0;
        while (end < line.size() && columns < width) {
            ++end;
            while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80)
                ++end;
            ++columns;
        }
        return line.substr(0, end);
    }

    const bool on;
    bool shown = false;
    Clock::time_point last;
};

Progress progress;

void complain(const std::string& what, const std::string& why)
{
    progress.clear();
    std::fprintf(stderr, "%s: %s: %s\n", program, shown(what).c_str(), why.c_str());
}

// The label of a picture: its file name without the last extension. A
// leading dot starts a name, not an extension.
std::string labelOf(const std::string& file)
{
    const std::string::size_type dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// The last component of a path relative to the folder.
std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Collects what the decoders log, to tell the user which file it is about.
class LogCollector : public wxLog
{
public:
    LogCollector() : previous_(wxLog::SetActiveTarget(this)) {}
    ~LogCollector() override { wxLog::SetActiveTarget(previous_); }

    std::vector<std::string> take()
    {
        std::vector<std::string> all;
        all.swap(messages_);
        return all;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            messages_.push_back(msg.ToStdString(wxConvUTF8));
    }

private:
    wxLog* previous_;
    std::vector<std::string> messages_;
};

// What the decoders' libraries write on standard error themselves, past the
// framework's log (libjpeg's "Corrupt JPEG data", for one), caught while a
// file is read so that it can be told with the file's name.
class StderrCapture
{
public:
    StderrCapture() : memory(memfd_create("decoder-messages", MFD_CLOEXEC)) {}
    ~StderrCapture()
    {
        if (memory >= 0)
            close(memory);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    void start()
    {
        if (memory < 0)
            return;
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        if (saved >= 0 && dup2(memory, STDERR_FILENO) < 0) {
            close(saved);
            saved = -1;
        }
    }

    // The lines written since start().
    std::vector<std::string> stop()
    {
        std::vector<std::string> lines;
        if (saved < 0)
            return lines;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = pread(memory, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        // The descriptors share their offset: back to the start for the next file.
        if (ftruncate(memory, 0) != 0 || lseek(memory, 0, SEEK_SET) != 0) {
            close(memory);
            memory = -1;
        }
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            if (end > from)
                lines.push_back(text.substr(from, end - from));
            from = end + 1;
        }
        return lines;
    }

private:
    int memory;
    int saved = -1;
};

enum class Outcome
{
    picture,      // decoded: listed
    unread,       // claimed, but its decoder failed it: listed, and reported
    notPicture,   // no decoder recognises it, or not a regular file: skipped
    failed        // unreadable, undecodable or unlistable: reported
};

// The first `limit` bytes of a file, all of a smaller one.
std::vector<unsigned char> fileHead(int fd, std::size_t limit)
{
    std::vector<unsigned char> head(limit);
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    return head;
}

// The handler that claims the content of `stream`, as the viewer picks it.
wxImageHandler* claimantOf(wxInputStream& stream)
{
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream))
            return handler;
    }
    return nullptr;
}

// A file's modification time as a photo's date is written.
std::string fileDate(time_t when)
{
    struct tm local;
    char text[32];
    if (!localtime_r(&when, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return std::string();
    return text;
}

// Reads and decodes the file `path`; for a picture, gives its date. Only
// the first bytes of a file no decoder claims are read: a folder of photos
// may hold large videos too.
Outcome examine(const std::string& path, const std::string& file, LogCollector& log,
                StderrCapture& capture, std::string& date)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        complain(path, "illisible : " + systemText(errno));
        return Outcome::failed;
    }
    if (!S_ISREG(info.st_mode))
        return Outcome::notPicture;

    // O_NONBLOCK: should the file have been swapped for a FIFO meanwhile,
    // opening it does not hang; it is then skipped as not a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        complain(path, "illisible : " + systemText(errno));
        return Outcome::failed;
    }
    wxFile owner(fd);   // closes it
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Outcome::notPicture;
    // As the viewer does, the first handler that claims the content
    // decides: a picture is listed only if that handler decodes it. It is
    // decoded by the viewer's own decoding helper, the memory check first,
    // the helper's standard error the capture's.
    log.take();
    capture.start();
    wxImage image;
    const FileDecode result = decodePictureFile(
        image, owner, wxString::FromUTF8(path),
        [](std::uint64_t need) { return MemoryBudget::process().admit(need); }, STDERR_FILENO);
    const bool claimed = result.type != wxBITMAP_TYPE_INVALID || result.helperLost;
    const bool decoded = result.outcome == PictureLoad::decoded && image.IsOk();
    // The libraries' own lines come before the framework's report of them.
    std::vector<std::string> messages = capture.stop();
    // libjxl, as Debian builds it, prints the trail of source lines a
    // failure passed through; the reader's own report says what failed.
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [](const std::string& line) {
                                      return line.rfind("./lib/jxl/", 0) == 0;
                                  }),
                   messages.end());
    std::vector<std::string> logged = log.take();
    messages.insert(messages.end(), std::make_move_iterator(logged.begin()),
                    std::make_move_iterator(logged.end()));
    if (!claimed)
        return Outcome::notPicture;
    // A picture its decoder could not finish (it crashed, ran past its
    // limits, or the memory it needs is not there) is still a photo of the
    // folder: listed by its name and the file's date, and named here.
    if (result.helperLost || result.outcome == PictureLoad::noMemory) {
        complain(path, result.outcome == PictureLoad::noMemory
                           ? "not enough memory to decode the picture; listed with the file's date"
                           : "the decoder could not read the picture; listed with the file's date");
        if (!isText(file, true)) {
            complain(path, "the file name cannot be written in the catalogue "
                           "(not UTF-8, or holds control characters)");
            return Outcome::failed;
        }
        date = fileDate(info.st_mtime);
        return Outcome::unread;
    }
    if (!decoded) {
        std::string why;
        for (const std::string& m : messages)
            why += (why.empty() ? " (" : "; ") + m;
        complain(path, "image impossible à décoder" + (why.empty() ? why : why + ")"));
        return Outcome::failed;
    }
    // Decoded with a warning: the picture is listed, the warning told with it.
    for (const std::string& m : messages)
        complain(path, m);

    // The catalogue is UTF-8 XML: a name that is not valid UTF-8 or holds
    // control characters cannot be written in it.
    if (!isText(file, true)) {
        complain(path, "ce nom de fichier ne peut pas s'écrire dans le catalogue "
                       "(il n'est pas en UTF-8, ou contient des caractères de contrôle)");
        return Outcome::failed;
    }

    const wxBitmapType type = result.type;
    if (type == wxBITMAP_TYPE_JPEG) {
        // The Exif segment comes after the start of image and at most an
        // APP0 segment, each segment being under 64 KiB.
        const std::vector<unsigned char> head = fileHead(fd, std::size_t{256} * 1024);
        date = exifDateTimeOriginal(head.data(), head.size());
    } else if (type == jxlBitmapType) {
        // The Exif box may come anywhere among the boxes: the whole file,
        // which was just decoded whole.
        const std::vector<unsigned char> bytes = fileHead(fd, std::size_t(info.st_size));
        date = jxlExifDate(bytes.data(), bytes.size());
    } else if (type == rawBitmapType) {
        date = rawDate(FileSource(fd), std::uint64_t(info.st_size));
    } else if (type == heifBitmapType || type == avifBitmapType || type == webpBitmapType) {
        // The Exif data these containers hold in a block or chunk of their own.
        const FileSource source(fd);
        const std::uint64_t length = static_cast<std::uint64_t>(info.st_size);
        const std::vector<unsigned char> tiff = type == heifBitmapType   ? heifExif(source, length)
                                                : type == avifBitmapType ? avifExif(source, length)
                                                                         : webpExif(source, length);
        date = tiffDateTimeOriginal(tiff.data(), tiff.size());
    }
    return Outcome::picture;
}

struct Entry
{
    std::string file;
    std::string date;
};

// An element holding `text`. The viewer's reader drops text made only of
// white space, so such a text is kept in a CDATA section, which it reads.
wxXmlNode* field(const char* name, const std::string& text)
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (!text.empty()) {
        const bool blank = text.find_first_not_of(" \t\n\r") == std::string::npos;
        element->AddChild(new wxXmlNode(blank ? wxXML_CDATA_SECTION_NODE : wxXML_TEXT_NODE,
                                        wxEmptyString, wxString::FromUTF8(text)));
    }
    return element;
}

// The catalogue, as the bytes of a UTF-8 XML document. Every photo has all
// five fields, empty ones too: a missing field would repeat the previous
// photo's value in the viewer.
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

// The temporary catalogue exists while the pictures are decoded, which may
// take minutes: interrupted, the program removes it before it ends.
char pendingTemporary[PATH_MAX];

extern "C" void removePendingTemporary(int signal)
{
    if (pendingTemporary[0] != '\0')
        unlink(pendingTemporary);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void removeOnInterrupt(const std::string& path)
{
    if (path.size() >= sizeof pendingTemporary)
        return;
    std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, removePendingTemporary);
}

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

std::string systemError(const char* what, int error)
{
    return std::string(what) + " : " + systemText(error);
}

// The catalogue, its backups and the maker's temporary files: never
// pictures, and not counted among the files to read.
bool isCatalogueFile(const std::string& name)
{
    const std::string stem = catalogueName;
    if (name == stem || name == stem + "~")
        return true;
    if (name.compare(0, stem.size() + 2, stem + ".~") == 0 && name.size() > stem.size() + 3 &&
        name.back() == '~')
        return name.find_first_not_of("0123456789", stem.size() + 2) == name.size() - 1;
    return false;
}

using FileId = std::pair<dev_t, ino_t>;

// The walk of --recursive: the folders listed so far, by device and inode
// (a link to a folder is followed once, and a link loop ends), each with
// the path it was listed under.
using Walked = std::map<FileId, std::string>;

// The folders under `folder` that the walk reaches without a link (hidden
// ones left out, as the walk leaves them), by device and inode, each with
// its path from `folder`: a link to one of them is not followed, so that
// the folder is listed under its own path, which stays when the link goes.
void realFolders(const std::string& folder, const std::string& relative, Walked& real)
{
    const std::string here = relative.empty() ? folder : folder + "/" + relative;
    DIR* dir = opendir(here.c_str());
    if (!dir)
        return;
    struct stat self;
    if (fstat(dirfd(dir), &self) != 0 ||
        !real.emplace(FileId{self.st_dev, self.st_ino}, relative).second) {
        closedir(dir);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] == '.')
            continue;   // ".", "..", and hidden
        bool isFolder = entry->d_type == DT_DIR;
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

// The files of `relative` (a folder under `folder`, "" for itself) in
// byte order of their names, as paths relative to `folder`. Its folders
// are walked where their names sort when `recursive`, else set aside in
// `subfolders`. Walking, hidden files and folders are skipped, as file
// managers hide them, and so are links to folders listed already and to
// folders of `real`, the tree's own (realFolders); each is named on
// standard error.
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
    if (fstat(dirfd(dir), &self) == 0)
        walked.emplace(FileId{self.st_dev, self.st_ino}, relative);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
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

// A temporary file of the maker: ".photos.xml.XXXXXX" or ".photos.xml~.XXXXXX".
bool isTemporaryName(const std::string& name)
{
    const std::string stem = std::string(".") + catalogueName;
    for (const std::string& prefix : {stem + ".", stem + "~."}) {
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + long(prefix.size()), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            return true;
    }
    return false;
}

// Removes the temporary files a killed run left in `folder`: the maker's
// names, the user's own files, older than this run and held by no running
// maker.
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
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            info.st_mtime < runStart && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
}

// True when some file under the folder `path` is a picture. Only the first
// bytes of its files are read, only until one is found, and at most
// `budget` entries are looked at: the hint must not cost a walk of a home
// folder's every file.
bool holdsPictures(const std::string& path, int& budget, LogCollector& log,
                   StderrCapture& capture)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (found || --budget < 0)
            break;
        const std::string file = path + "/" + name;
        struct stat info;
        if (lstat(file.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            found = holdsPictures(file, budget, log, capture);
        } else if (S_ISREG(info.st_mode)) {
            const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            wxFile owner(fd);
            wxFileInputStream input(owner);
            capture.start();
            found = claimantOf(input) != nullptr;
            capture.stop();
            log.take();
        }
    }
    closedir(dir);
    return found;
}

// A backup of the catalogue, read as boundedly as the catalogue itself.
bool readFile(const std::string& path, std::string& bytes)
{
    return readCatalogueFile(wxString(path.c_str(), *wxConvFileName), bytes, [](std::uint64_t size) {
        return MemoryBudget::process().admit(catalogueNeed(size));
    });
}

// Keeps `old`, the catalogue about to be replaced, as photos.xml~. What
// photos.xml~ held before goes to the next photos.xml.~N~ when it differs
// from `old` and from every numbered backup: no run loses a catalogue that
// holds what the newer ones lack, and repeated runs do not multiply copies.
bool keepReplaced(const std::string& folder, const std::string& target, const std::string& old,
                  mode_t mode)
{
    const std::string simple = target + "~";
    struct stat info;
    std::string previous;
    if (lstat(simple.c_str(), &info) == 0 && S_ISREG(info.st_mode) && readFile(simple, previous)) {
        if (previous == old)
            return true;
        DIR* dir = opendir(folder.c_str());
        long highest = 0;
        bool held = false;
        if (dir) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (!isCatalogueFile(name) || name.size() <= std::strlen(catalogueName) + 3)
                    continue;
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

// The paths of the img elements inside the comments of `document`: photos
// the user commented out, to keep out.
std::vector<std::string> commentedOut(const std::string& document)
{
    std::vector<std::string> paths;
    for (const std::string& comment : catalogueComments(document)) {
        for (std::size_t at = comment.find("<img>"); at != std::string::npos;
             at = comment.find("<img>", at + 5)) {
            const std::size_t end = comment.find("</img>", at + 5);
            if (end == std::string::npos)
                break;
            paths.push_back(unescapedMarkup(comment.substr(at + 5, end - at - 5)));
        }
    }
    return paths;
}

// Reports the faults of the catalogue that `argument` names, the folder or
// its photos.xml as photoviewer-open takes them, in French; the exit
// status says whether there were any but notes.
int check(const std::string& argument)
{
    const LaunchTarget target = resolveTarget(argument);
    if (target.kind == TargetKind::notCatalogue) {
        std::printf("« %s » n'est pas un catalogue : le visualiseur ne lit que les fichiers "
                    "nommés %s.\n",
                    shown(target.path).c_str(), catalogueName);
        return exitPartial;
    }
    const std::string folder = target.folder.empty() ? argument : target.folder;
    const wxString wxFolder(folder.c_str(), *wxConvFileName);
    const wxString file = wxFolder + "/" + catalogueName;
    registerImageHandlers();   // the formats the viewer reads
    // What the decoders' libraries write themselves belongs with the file.
    StderrCapture capture;
    const PictureCheck decode = [&capture](const wxString& path) {
        capture.start();
        PictureVerdict verdict = checkPicture(path);
        for (const std::string& line : capture.stop())
            verdict.reports = wxString::FromUTF8(line) + (verdict.reports.empty() ? "" : "; ") +
                              verdict.reports;
        return verdict;
    };
    const std::vector<CatalogueFault> faults = checkCatalogue(file, wxFolder, decode);
    bool wrong = false;
    for (const CatalogueFault& fault : faults) {
        std::printf("%s\n", shown(describeFault(file, fault).ToStdString(wxConvUTF8)).c_str());
        wrong = wrong || !fault.note;
    }
    return wrong ? exitPartial : exitWritten;
}

struct Options
{
    bool replace = false;
    bool update = false;
    bool recursive = false;
    bool check = false;
};

int run(const std::string& folder, const Options& options)
{
    const time_t runStart = time(nullptr);
    const std::string target = folder + "/" + catalogueName;
    const wxString wxFolder(folder.c_str(), *wxConvFileName);
    struct stat info;
    const bool exists = lstat(target.c_str(), &info) == 0;
    const bool keepOld = exists && S_ISREG(info.st_mode) && (options.update || options.replace);
    if (exists && options.update && !keepOld) {
        complain(target, "n'est pas un fichier ordinaire ; il est laissé tel quel");
        return exitNotWritten;
    }
    if (exists && !options.update && !options.replace) {
        complain(target, "existe déjà ; --update y ajoute les nouvelles images, "
                         "--force le remplace");
        return exitNotWritten;
    }

    // The catalogue to keep: read, as the viewer reads it, before anything
    // else is done.
    registerImageHandlers();   // the formats the viewer reads
    LogCollector log;
    std::string old;
    const mode_t oldMode = keepOld ? info.st_mode & 07777 : 0;
    std::vector<PhotoTexts> kept;
    // Read once, as the viewer reads it: a regular file only, and only when
    // it fits in the memory left.
    const wxString wxTarget(target.c_str(), *wxConvFileName);
    const CatalogueSizeCheck fits = [](std::uint64_t size) {
        return MemoryBudget::process().admit(catalogueNeed(size));
    };
    if (keepOld && !readCatalogueFile(wxTarget, old, fits)) {
        std::string why;
        for (const std::string& m : log.take())
            why += (why.empty() ? " (" : "; ") + m;
        complain(target, "impossible de le lire pour en garder une copie" +
                             (why.empty() ? why : why + ")") + " ; il est laissé tel quel");
        return exitNotWritten;
    }
    if (keepOld && options.update) {
        std::string why, unchanged;
        if (!parseCatalogueTexts(old, wxTarget, kept)) {
            for (const std::string& m : log.take())
                why += (why.empty() ? " (" : "; ") + m;
            complain(target, "le visualiseur ne peut pas lire ce catalogue" +
                                 (why.empty() ? why : why + ")") + " ; il est laissé tel quel");
            return exitNotWritten;
        }
        if (!appendPhotos(old, {}, unchanged, why)) {
            complain(target, "impossible d'ajouter à ce catalogue : " + why + " ; il est laissé tel quel");
            return exitNotWritten;
        }
    }

    if (access(folder.c_str(), W_OK) == 0)
        removeStaleTemporaries(folder, runStart);
    std::vector<std::string> files, subfolders;
    bool partial = false;
    Walked walked, real;
    if (options.recursive)
        realFolders(folder, "", real);
    if (!listFiles(folder, "", options.recursive, files, subfolders, partial, walked, real))
        return exitNotWritten;

    // The pictures the catalogue names already, found as the viewer finds
    // them: a path written on Windows or in another case names its file.
    std::set<FileId> named;
    std::size_t gone = 0;
    std::vector<wxString> keptImgs(kept.size());
    std::transform(kept.begin(), kept.end(), keptImgs.begin(),
                   [](const PhotoTexts& photo) { return photo.fields[1]; });
    const ForeignFolders foreign = foreignFoldersOf(keptImgs, wxFolder);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const wxString& img = kept[i].fields[1];
        const wxString resolved = resolvePicturePath(img, wxFolder, foreign);
        const wxString path = resolved.StartsWith("/") ? resolved : wxFolder + "/" + resolved;
        struct stat picture;
        if (!resolved.empty() && wxFileExists(path) && stat(path.fn_str(), &picture) == 0) {
            named.insert({picture.st_dev, picture.st_ino});
        } else {
            ++gone;
            complain(target, "photo " + std::to_string(i + 1) + " (« " +
                                 shown(kept[i].fields[0].ToStdString(wxConvUTF8)) +
                                 " ») : aucun fichier ne s'appelle « " +
                                 shown(img.ToStdString(wxConvUTF8)) + " » ; la photo est gardée");
        }
    }
    // Commented out, a photo is named too: the user took it out.
    if (keepOld && options.update) {
        for (const std::string& img : commentedOut(old)) {
            const wxString resolved = resolvePicturePath(wxString::FromUTF8(img), wxFolder, foreign);
            const wxString path = resolved.StartsWith("/") ? resolved : wxFolder + "/" + resolved;
            struct stat picture;
            if (!resolved.empty() && wxFileExists(path) && stat(path.fn_str(), &picture) == 0)
                named.insert({picture.st_dev, picture.st_ino});
        }
    }
    if (!named.empty()) {
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const std::string& file) {
                                       struct stat picture;
                                       return stat((folder + "/" + file).c_str(), &picture) == 0 &&
                                              named.count({picture.st_dev, picture.st_ino}) != 0;
                                   }),
                    files.end());
    }

    // Before anything is decoded: can the catalogue be written at all?
    if (access(folder.c_str(), W_OK) != 0) {
        complain(folder, systemError("impossible d'écrire dans le dossier", errno));
        return exitNotWritten;
    }
    TempFile written(folder, ".photos.xml");
    if (!written.isOk()) {
        complain(folder, systemError("impossible d'écrire dans le dossier", written.error));
        return exitNotWritten;
    }
    removeOnInterrupt(written.name());

    StderrCapture capture;
    std::vector<Entry> photos;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        progress.show(i, files.size(), shown(file));
        std::string date;
        switch (examine(folder + "/" + file, file, log, capture, date)) {
        case Outcome::picture:
            photos.push_back({file, date});
            break;
        case Outcome::unread:
            photos.push_back({file, date});
            partial = true;
            break;
        case Outcome::failed:
            partial = true;
            break;
        case Outcome::notPicture:
            break;
        }
    }
    progress.clear();

    std::string document;
    if (keepOld && options.update) {
        std::vector<NewPhoto> added(photos.size());
        std::transform(photos.begin(), photos.end(), added.begin(), [](const Entry& photo) {
            return NewPhoto{labelOf(baseName(photo.file)), photo.file, "", photo.date, ""};
        });
        std::string why;
        if (!added.empty() && !appendPhotos(old, added, document, why)) {
            complain(target, "impossible d'ajouter à ce catalogue : " + why + " ; il est laissé tel quel");
            return exitNotWritten;
        }
    } else if (!serialise(photos, document)) {
        complain(target, "impossible d'écrire le catalogue");
        return exitNotWritten;
    }

    // A catalogue rebuilt as it was is not written again.
    const bool changes =
        keepOld && options.update ? !photos.empty() : !(keepOld && document == old);
    if (changes && keepOld) {
        // The catalogue replaced is kept, as it was, beside the new one.
        if (!keepReplaced(folder, target, old, oldMode))
            return exitNotWritten;
    }
    if (changes) {
        const mode_t mask = umask(0);
        umask(mask);
        // mkostemp makes the file private; a catalogue is as readable as
        // any file the user makes, or as the one it replaces.
        if (!written.commit(document, target, options.replace || keepOld,
                            keepOld ? oldMode : 0666 & ~mask)) {
            if (written.error == EEXIST)
                complain(target, "existe déjà ; --update y ajoute les nouvelles images, "
                                 "--force le remplace");
            else
                complain(target, systemError("impossible d'écrire", written.error));
            return exitNotWritten;
        }
    }

    if (keepOld && options.update)
        std::printf("%s : %zu nouvelle%s photo%s, %zu en tout\n", shown(target).c_str(),
                    photos.size(), photos.size() > 1 ? "s" : "", photos.size() > 1 ? "s" : "",
                    kept.size() + photos.size());
    else
        std::printf("%s : %zu photo%s\n", shown(target).c_str(), photos.size(),
                    photos.size() > 1 ? "s" : "");

    // Without --recursive, say where pictures were left out.
    std::size_t withPictures = 0;
    std::string first;
    for (const std::string& sub : subfolders) {
        int budget = 2000;
        if (holdsPictures(folder + "/" + sub, budget, log, capture) && withPictures++ == 0)
            first = sub;
    }
    if (withPictures > 0)
        complain(folder + "/" + first,
                 "contient aussi des images" +
                     (withPictures > 1 ? " (ainsi que " + std::to_string(withPictures - 1) +
                                             (withPictures > 2 ? " autres sous-dossiers)"
                                                               : " autre sous-dossier)")
                                       : std::string()) +
                     " ; --recursive les liste");
    return partial || gone > 0 ? exitPartial : exitWritten;
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nSaisissez « %s --help » pour plus d'informations.\n", program,
                 message.c_str(), program);
    return exitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    bool optionsDone = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "-f" || arg == "--force") {
            options.replace = true;
        } else if (arg == "-u" || arg == "--update") {
            options.update = true;
        } else if (arg == "-r" || arg == "--recursive") {
            options.recursive = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return exitWritten;
        } else if (arg == "--version") {
            std::printf("%s %s\n", program, PHOTOVIEWER_VERSION);
            return exitWritten;
        } else {
            return usageError("option inconnue « " + shown(arg) + " »");
        }
    }
    if (options.check && (options.replace || options.update || options.recursive))
        return usageError("--check n'écrit rien : il ne prend aucune autre option");
    if (options.check && operands.empty())
        operands.push_back(".");
    if (operands.size() != 1)
        return usageError(operands.empty() ? "DOSSIER manquant" : "un seul DOSSIER est permis");

    // The library without its graphical part: no display is opened.
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "%s: impossible d'initialiser wxWidgets\n", program);
        return exitNotWritten;
    }
    return options.check ? check(operands[0]) : run(operands[0], options);
}
