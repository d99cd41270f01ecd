// photoviewer-open: starts the viewer on a catalogue. The desktop entry
// runs it with the file the user opened (a photos.xml, or a folder), or with
// nothing from the menu, and then it asks for the folder with the desktop's
// own folder chooser. The viewer takes no arguments and reads photos.xml
// from its working directory, so all the launcher does is change into the
// folder and replace itself with the viewer installed beside it: the path
// it is given is only ever looked at, never handed to a shell or a command.
//
// The display is opened only when there is something to show (the chooser
// or a message). Given a good catalogue the launcher starts the viewer at
// once, so the desktop's startup notification (DESKTOP_STARTUP_ID, which
// GTK takes out of the environment when it starts) goes to the viewer.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/string.h>

#include "launchtarget.h"

namespace {

const char program[] = "photoviewer-open";
const char viewerName[] = "photoviewer";

enum ExitCode
{
    exitDone = 0,        // the user cancelled the chooser (a started viewer exits with its own status)
    exitNotStarted = 1,  // nothing to open, or the viewer could not be started
    exitUsage = 2        // bad command line
};

const char usage[] =
    "Usage: photoviewer-open [FILE | FOLDER]\n"
    "Start photoviewer on the catalogue FILE (a file named photos.xml, as a path\n"
    "or a file: URL) or on the photos.xml of FOLDER, in that folder. Without an\n"
    "argument, ask for the folder with the desktop's folder chooser.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: that of photoviewer once it is started; 0 when the chooser is\n"
    "cancelled, 1 when there is nothing to open or the viewer cannot be started\n"
    "(the reason is shown in a message box and on standard error), 2 for a usage\n"
    "error.\n";

// The display, opened the first time a window has to be shown. Its
// program name is the viewer's, so that the chooser's window has the
// viewer's class and the desktop counts it as the viewer's own (the entry's
// StartupWMClass).
class Display
{
public:
    Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display()
    {
        if (opened)
            wxEntryCleanup();
    }

    bool open()
    {
        if (!tried) {
            tried = true;
            wxApp::SetInstance(new wxApp());
            static char name[] = "photoviewer";
            static char* args[] = {name, nullptr};
            int count = 1;
            opened = wxEntryStart(count, args);
        }
        return opened;
    }

private:
    bool tried = false;
    bool opened = false;
};

// A file name as text for a message: UTF-8 as it is, other bytes as Latin-1
// rather than nothing.
wxString shown(const std::string& path)
{
    wxString text = wxString::FromUTF8(path.c_str(), path.size());
    if (text.empty() && !path.empty())
        text = wxString(path.c_str(), wxConvISO8859_1, path.size());
    return text;
}

// Says why nothing starts: on standard error, for a terminal, and in a
// message box, for the desktop that started us without one.
void report(Display& display, const wxString& message)
{
    std::fprintf(stderr, "%s: %s\n", program, message.utf8_str().data());
    if (display.open())
        wxMessageBox(message, L"Visualisation de photos", wxOK | wxICON_ERROR);
}

wxString reason(const LaunchTarget& target)
{
    const wxString path = shown(target.path);
    switch (target.kind) {
    case TargetKind::notLocal:
        return wxString::Format(L"« %s » n'est pas un fichier de cet ordinateur.", path);
    case TargetKind::notFileUrl:
        return wxString::Format(
            L"« %s » ne peut désigner aucun fichier : cette adresse est mal écrite.", path);
    case TargetKind::missing:
        return wxString::Format(L"Le fichier ou dossier « %s » n'existe pas.", path);
    case TargetKind::notCatalogue:
        return wxString::Format(
            L"« %s » n'est pas un catalogue : le visualiseur ne lit que les fichiers "
            L"nommés photos.xml.", path);
    case TargetKind::noCatalogue:
        return wxString::Format(
            L"Le dossier « %s » ne contient pas de catalogue photos.xml.\n"
            L"La commande photoviewer-catalogue peut en écrire un.", path);
    case TargetKind::catalogue:
        break;
    }
    return wxString();
}

// The viewer of this installation: the program beside the launcher's own
// file, wherever the package or the prefix put both, never one found
// through PATH.
std::string viewerBesideSelf()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return viewerName;
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + viewerName;
}

// The viewer gets standard input, output and error and nothing else of
// ours (the display connection, GTK's own descriptors).
void closeOnExec()
{
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return;
    const int own = dirfd(fds);
    while (const dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end == '\0' && end != entry->d_name && fd > 2 && fd != own)
            fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
    closedir(fds);
}

// Replaces this process with the viewer, in `folder`. Returns only when
// that fails, after saying why.
int startViewer(Display& display, const std::string& folder)
{
    if (chdir(folder.c_str()) != 0) {
        const int error = errno;
        report(display, wxString::Format(L"Impossible d'ouvrir le dossier « %s » : %s",
                                         shown(folder), wxString(std::strerror(error))));
        return exitNotStarted;
    }
    const std::string viewer = viewerBesideSelf();
    closeOnExec();
    char* const args[] = {const_cast<char*>(viewer.c_str()), nullptr};
    execv(viewer.c_str(), args);
    const int error = errno;
    report(display, wxString::Format(L"Impossible de lancer le visualiseur « %s » : %s",
                                     shown(viewer), wxString(std::strerror(error))));
    return exitNotStarted;
}

// The folder the chooser opens in first: the user's pictures, else home.
wxString firstFolder()
{
    const wxString pictures = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Pictures);
    return wxDirExists(pictures) ? pictures : wxGetHomeDir();
}

// Asks for the folder until the user picks one that holds a catalogue, or
// cancels.
int chooseAndStart(Display& display)
{
    if (!display.open()) {
        std::fprintf(stderr, "%s: no display to ask for the folder on; give the catalogue as argument\n",
                     program);
        return exitNotStarted;
    }
    wxString start = firstFolder();
    for (;;) {
        wxDirDialog chooser(nullptr, L"Choisir le dossier des photos", start,
                            wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (chooser.ShowModal() != wxID_OK)
            return exitDone;
        const std::string folder = chooser.GetPath().utf8_string();
        if (holdsCatalogue(folder))
            return startViewer(display, folder);
        report(display, reason(LaunchTarget{TargetKind::noCatalogue, folder, folder}));
        start = chooser.GetPath();
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* operand = nullptr;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            std::fputs(usage, stdout);
            return exitDone;
        } else if (options && arg == "--version") {
            std::printf("%s %s\n", program, PHOTOVIEWER_VERSION);
            return exitDone;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "%s: unknown option '%s'\n%s", program, arg.c_str(), usage);
            return exitUsage;
        } else if (operand != nullptr) {
            std::fprintf(stderr, "%s: one catalogue at a time\n%s", program, usage);
            return exitUsage;
        } else {
            operand = argv[i];
        }
    }

    Display display;
    if (operand == nullptr)
        return chooseAndStart(display);
    const LaunchTarget target = resolveTarget(operand);
    if (target.kind != TargetKind::catalogue) {
        report(display, reason(target));
        return exitNotStarted;
    }
    return startViewer(display, target.folder);
}
