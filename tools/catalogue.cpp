// photoviewer-catalogue: writes the catalogue photos.xml of a folder of
// pictures, one photo element per picture the viewer can decode.
//
// File names are kept as the bytes the system gives: they are read,
// sorted and opened as such, and only turned into text (UTF-8) for the
// catalogue, so nothing depends on the locale. The program needs no
// display: it uses only wxWidgets' base, XML and image code.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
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

#include "exif.h"
#include "photorecord.h"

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
    "Usage: photoviewer-catalogue [--force] FOLDER\n"
    "Write FOLDER/photos.xml, the catalogue that photoviewer reads, listing every\n"
    "picture of FOLDER (not of its subfolders) in the byte order of the file names.\n"
    "Each photo gets its file name without extension as label, the file name as\n"
    "image path, the date it was taken from the JPEG Exif data when there is one,\n"
    "and an empty place and theme.\n"
    "\n"
    "  -f, --force    replace an existing photos.xml\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the catalogue was written with every picture, 1 when it\n"
    "was written but some pictures could not be read or decoded (they are named on\n"
    "standard error), 2 for a usage error, 3 when nothing was written.\n";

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

void complain(const std::string& what, const std::string& why)
{
    std::fprintf(stderr, "%s: %s: %s\n", program, shown(what).c_str(), why.c_str());
}

// The label of a picture: its file name without the last extension. A
// leading dot starts a name, not an extension.
std::string labelOf(const std::string& file)
{
    const std::string::size_type dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Collects what the decoders log, to tell the user why a picture failed.
class LogCollector : public wxLog
{
public:
    LogCollector() : previous_(wxLog::SetActiveTarget(this)) {}
    ~LogCollector() override { wxLog::SetActiveTarget(previous_); }

    wxString take()
    {
        wxString all;
        all.swap(messages_);
        return all;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level > wxLOG_Warning)
            return;
        if (!messages_.empty())
            messages_ += "; ";
        messages_ += msg;
    }

private:
    wxLog* previous_;
    wxString messages_;
};

enum class Outcome
{
    picture,      // decoded: listed
    notPicture,   // no decoder recognises it, or not a regular file: skipped
    failed        // unreadable, undecodable or unlistable: reported
};

// The start of a JPEG file, where its Exif segment is: after the start of
// image and at most an APP0 segment, each segment being under 64 KiB.
std::vector<unsigned char> jpegHead(int fd)
{
    std::vector<unsigned char> head(std::size_t{256} * 1024);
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

// Reads and decodes the file `path`; for a picture, gives its date. Only
// the first bytes of a file no decoder claims are read: a folder of photos
// may hold large videos too.
Outcome examine(const std::string& path, const std::string& file, LogCollector& log,
                std::string& date)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        complain(path, std::string("cannot read: ") + std::strerror(errno));
        return Outcome::failed;
    }
    if (!S_ISREG(info.st_mode))
        return Outcome::notPicture;

    // O_NONBLOCK: should the file have been swapped for a FIFO meanwhile,
    // opening it does not hang; it is then skipped as not a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        complain(path, std::string("cannot read: ") + std::strerror(errno));
        return Outcome::failed;
    }
    wxFile owner(fd);   // closes it
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Outcome::notPicture;
    wxFileInputStream input(owner);
    wxBufferedInputStream stream(input, std::size_t{64} * 1024);

    // As the viewer does, the first handler that claims the content
    // decides: a picture is listed only if that handler decodes it.
    log.take();
    wxImageHandler* claimant = nullptr;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream)) {
            claimant = handler;
            break;
        }
    }
    if (!claimant)
        return Outcome::notPicture;

    wxImage image;
    if (!image.LoadFile(stream, claimant->GetType(), -1) || !image.IsOk()) {
        const wxString why = log.take();
        complain(path, "cannot decode the picture" +
                           (why.empty() ? std::string() : " (" + why.ToStdString(wxConvUTF8) + ")"));
        return Outcome::failed;
    }
    log.take();

    // The catalogue is UTF-8 XML: a name that is not valid UTF-8 or holds
    // control characters cannot be written in it.
    if (!isText(file, true)) {
        complain(path, "the file name cannot be written in the catalogue "
                       "(not UTF-8, or holds control characters)");
        return Outcome::failed;
    }

    if (claimant->GetType() == wxBITMAP_TYPE_JPEG) {
        const std::vector<unsigned char> head = jpegHead(fd);
        date = exifDateTimeOriginal(head.data(), head.size());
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
        element->AddChild(field("nom", labelOf(photo.file)));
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

// Writes `document` to `target` through a temporary file of the same
// folder renamed into place, so that readers see the old catalogue or the
// new one, never a part. Without `replace`, an existing target (even one
// made while this program ran) is left alone.
int install(const std::string& folder, const std::string& target, const std::string& document,
            bool replace)
{
    std::string temporary = folder + "/.photos.xml.XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        complain(folder, std::string("cannot write in the folder: ") + std::strerror(errno));
        return exitNotWritten;
    }
    // mkostemp makes the file private; a catalogue is as readable as any
    // file the user makes.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, document) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }

    if (ok && replace) {
        ok = rename(temporary.c_str(), target.c_str()) == 0;
        error = errno;
    } else if (ok) {
        ok = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(),
                       RENAME_NOREPLACE) == 0;
        error = errno;
        if (!ok && (error == EINVAL || error == ENOSYS)) {
            // A file system without that flag: a hard link does not
            // replace an existing file either.
            ok = link(temporary.c_str(), target.c_str()) == 0;
            error = errno;
        }
    }
    unlink(temporary.c_str());   // gone already after a rename

    if (!ok) {
        if (error == EEXIST)
            complain(target, "already exists; use --force to replace it");
        else
            complain(target, std::string("cannot write: ") + std::strerror(error));
        return exitNotWritten;
    }

    // Make the new directory entry itself durable.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return exitWritten;
}

int run(const std::string& folder, bool replace)
{
    const std::string target = folder + "/" + catalogueName;
    struct stat info;
    if (!replace && lstat(target.c_str(), &info) == 0) {
        complain(target, "already exists; use --force to replace it");
        return exitNotWritten;
    }

    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        complain(folder, std::string("cannot read the folder: ") + std::strerror(errno));
        return exitNotWritten;
    }
    std::vector<std::string> files;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            files.push_back(name);
        errno = 0;
    }
    const int listError = errno;
    closedir(dir);
    if (listError != 0) {
        complain(folder, std::string("cannot read the folder: ") + std::strerror(listError));
        return exitNotWritten;
    }
    // std::string compares its characters as unsigned char: byte order.
    std::sort(files.begin(), files.end());

    registerImageHandlers();   // the formats the viewer reads
    LogCollector log;
    std::vector<Entry> photos;
    bool partial = false;
    for (const std::string& file : files) {
        std::string date;
        switch (examine(folder + "/" + file, file, log, date)) {
        case Outcome::picture:
            photos.push_back({file, date});
            break;
        case Outcome::failed:
            partial = true;
            break;
        case Outcome::notPicture:
            break;
        }
    }

    std::string document;
    if (!serialise(photos, document)) {
        complain(target, "cannot write the catalogue");
        return exitNotWritten;
    }
    const int written = install(folder, target, document, replace);
    if (written != exitWritten)
        return written;
    std::printf("%s: %zu photo%s\n", shown(target).c_str(), photos.size(), photos.size() == 1 ? "" : "s");
    return partial ? exitPartial : exitWritten;
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program,
                 message.c_str(), program);
    return exitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    bool replace = false;
    bool optionsDone = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "-f" || arg == "--force") {
            replace = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return exitWritten;
        } else if (arg == "--version") {
            std::printf("%s %s\n", program, PHOTOVIEWER_VERSION);
            return exitWritten;
        } else {
            return usageError("unknown option '" + shown(arg) + "'");
        }
    }
    if (operands.size() != 1)
        return usageError(operands.empty() ? "missing FOLDER" : "only one FOLDER is allowed");

    // The library without its graphical part: no display is opened.
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "%s: cannot initialise wxWidgets\n", program);
        return exitNotWritten;
    }
    return run(operands[0], replace);
}
