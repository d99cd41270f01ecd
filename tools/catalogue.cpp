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
#include "cataloguefiles.h"
#include "folderwalk.h"
#include "makerprogress.h"
#include "makertext.h"
#include "catalogue/check.h"
#include "catalogue/path.h"
#include "catalogue/reader.h"
#include "launchtarget.h"
#include "load/checkpicture.h"
#include "load/decodeclient.h"
#include "memory/budget.h"
#include "picture/file.h"
#include "picture/formattable.h"
#include "picture/handlers.h"
#include "picture/metadata/metadata.h"

namespace {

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

    // The date the photo was taken, where its format keeps it.
    const PictureFormat* format = formatOfType(result.type);
    if (format && format->date)
        date = format->date(FileSource(fd), std::uint64_t(info.st_size));
    return Outcome::picture;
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

// The catalogue a run keeps, read as the viewer reads it before anything
// else is done: its bytes, and with --update its photos' texts.
struct OldCatalogue
{
    bool kept = false;   // replaced or added to, and kept as photos.xml~
    mode_t mode = 0;
    std::string bytes;
    std::vector<PhotoTexts> photos;   // with --update
};

// Reads the catalogue `target` that the run replaces or adds to; false,
// with the reason told, when it must be left as it is.
bool readOld(const std::string& target, const Options& options, LogCollector& log,
             OldCatalogue& old)
{
    struct stat info;
    const bool exists = lstat(target.c_str(), &info) == 0;
    old.kept = exists && S_ISREG(info.st_mode) && (options.update || options.replace);
    if (exists && options.update && !old.kept) {
        complain(target, "n'est pas un fichier ordinaire ; il est laissé tel quel");
        return false;
    }
    if (exists && !options.update && !options.replace) {
        complain(target, "existe déjà ; --update y ajoute les nouvelles images, "
                         "--force le remplace");
        return false;
    }
    old.mode = old.kept ? info.st_mode & 07777 : 0;
    // Read once, as the viewer reads it: a regular file only, and only when
    // it fits in the memory left.
    const wxString wxTarget(target.c_str(), *wxConvFileName);
    const CatalogueSizeCheck fits = [](std::uint64_t size) {
        return MemoryBudget::process().admit(catalogueNeed(size));
    };
    if (old.kept && !readCatalogueFile(wxTarget, old.bytes, fits)) {
        std::string why;
        for (const std::string& m : log.take())
            why += (why.empty() ? " (" : "; ") + m;
        complain(target, "impossible de le lire pour en garder une copie" +
                             (why.empty() ? why : why + ")") + " ; il est laissé tel quel");
        return false;
    }
    if (old.kept && options.update) {
        std::string why, unchanged;
        if (!parseCatalogueTexts(old.bytes, wxTarget, old.photos)) {
            for (const std::string& m : log.take())
                why += (why.empty() ? " (" : "; ") + m;
            complain(target, "le visualiseur ne peut pas lire ce catalogue" +
                                 (why.empty() ? why : why + ")") + " ; il est laissé tel quel");
            return false;
        }
        if (!appendPhotos(old.bytes, {}, unchanged, why)) {
            complain(target, "impossible d'ajouter à ce catalogue : " + why + " ; il est laissé tel quel");
            return false;
        }
    }
    return true;
}

// Takes out of `files` the pictures the kept catalogue names already, found
// as the viewer finds them (a path written on Windows or in another case
// names its file), those of its commented-out photos too: the user took
// them out. The count of its photos that name no file, each told.
std::size_t leaveOutNamed(const std::string& folder, const std::string& target,
                          const OldCatalogue& old, bool update, std::vector<std::string>& files)
{
    const wxString wxFolder(folder.c_str(), *wxConvFileName);
    std::set<FileId> named;
    std::size_t gone = 0;
    const std::vector<PhotoTexts>& kept = old.photos;
    std::vector<wxString> keptImgs(kept.size());
    std::transform(kept.begin(), kept.end(), keptImgs.begin(),
                   [](const PhotoTexts& photo) { return photo.img; });
    const ForeignFolders foreign = foreignFoldersOf(keptImgs, wxFolder);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const wxString& img = kept[i].img;
        const wxString resolved = resolvePicturePath(img, wxFolder, foreign);
        const wxString path = resolved.StartsWith("/") ? resolved : wxFolder + "/" + resolved;
        struct stat picture;
        if (!resolved.empty() && wxFileExists(path) && stat(path.fn_str(), &picture) == 0) {
            named.insert({picture.st_dev, picture.st_ino});
        } else {
            ++gone;
            complain(target, "photo " + std::to_string(i + 1) + " (« " +
                                 shown(kept[i].nom.ToStdString(wxConvUTF8)) +
                                 " ») : aucun fichier ne s'appelle « " +
                                 shown(img.ToStdString(wxConvUTF8)) + " » ; la photo est gardée");
        }
    }
    // Commented out, a photo is named too: the user took it out.
    if (old.kept && update) {
        for (const std::string& img : commentedOut(old.bytes)) {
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
    return gone;
}

// The photos of `files`, each read and decoded, in their order; `partial`
// set when one could not be.
std::vector<Entry> examineAll(const std::string& folder, const std::vector<std::string>& files,
                              LogCollector& log, StderrCapture& capture, bool& partial)
{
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
    return photos;
}

// Writes the catalogue `target`: the new one, or the kept one with
// `photos` added after its own; the replaced one kept beside it. A
// catalogue rebuilt as it was is not written again. False, told, when it
// could not be.
bool writeCatalogue(const std::string& folder, const std::string& target, const OldCatalogue& old,
                    const Options& options, const std::vector<Entry>& photos, TempFile& written)
{
    std::string document;
    if (old.kept && options.update) {
        std::vector<NewPhoto> added(photos.size());
        std::transform(photos.begin(), photos.end(), added.begin(), [](const Entry& photo) {
            return NewPhoto{labelOf(baseName(photo.file)), photo.file, "", photo.date, ""};
        });
        std::string why;
        if (!added.empty() && !appendPhotos(old.bytes, added, document, why)) {
            complain(target, "impossible d'ajouter à ce catalogue : " + why + " ; il est laissé tel quel");
            return false;
        }
    } else if (!serialise(photos, document)) {
        complain(target, "impossible d'écrire le catalogue");
        return false;
    }

    const bool changes =
        old.kept && options.update ? !photos.empty() : !(old.kept && document == old.bytes);
    if (changes && old.kept) {
        // The catalogue replaced is kept, as it was, beside the new one.
        if (!keepReplaced(folder, target, old.bytes, old.mode))
            return false;
    }
    if (changes) {
        const mode_t mask = umask(0);
        umask(mask);
        // mkostemp makes the file private; a catalogue is as readable as
        // any file the user makes, or as the one it replaces.
        if (!written.commit(document, target, options.replace || old.kept,
                            old.kept ? old.mode : 0666 & ~mask)) {
            if (written.error == EEXIST)
                complain(target, "existe déjà ; --update y ajoute les nouvelles images, "
                                 "--force le remplace");
            else
                complain(target, systemError("impossible d'écrire", written.error));
            return false;
        }
    }
    return true;
}

// Without --recursive, says where pictures were left out: the first of the
// `subfolders` of `folder` that holds some, and how many others do.
void tellSubfoldersWithPictures(const std::string& folder, const std::vector<std::string>& subfolders,
                                LogCollector& log, StderrCapture& capture)
{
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
}

int run(const std::string& folder, const Options& options)
{
    const time_t runStart = time(nullptr);
    const std::string target = folder + "/" + catalogueName;
    registerImageHandlers();   // the formats the viewer reads
    LogCollector log;
    OldCatalogue old;
    if (!readOld(target, options, log, old))
        return exitNotWritten;

    if (access(folder.c_str(), W_OK) == 0)
        removeStaleTemporaries(folder, runStart);
    std::vector<std::string> files, subfolders;
    bool partial = false;
    Walked walked, real;
    if (options.recursive)
        realFolders(folder, "", real);
    if (!listFiles(folder, "", options.recursive, files, subfolders, partial, walked, real))
        return exitNotWritten;
    const std::size_t gone = leaveOutNamed(folder, target, old, options.update, files);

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
    const std::vector<Entry> photos = examineAll(folder, files, log, capture, partial);
    if (!writeCatalogue(folder, target, old, options, photos, written))
        return exitNotWritten;

    if (old.kept && options.update)
        std::printf("%s : %zu nouvelle%s photo%s, %zu en tout\n", shown(target).c_str(),
                    photos.size(), photos.size() > 1 ? "s" : "", photos.size() > 1 ? "s" : "",
                    old.photos.size() + photos.size());
    else
        std::printf("%s : %zu photo%s\n", shown(target).c_str(), photos.size(),
                    photos.size() > 1 ? "s" : "");
    tellSubfoldersWithPictures(folder, subfolders, log, capture);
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
