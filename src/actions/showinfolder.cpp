/*
 * Shows a photo's file in the desktop's file manager by running helper programs, with no shell in
 * between. showInFolder makes the path absolute, asks a FolderOpener for the file selected in its
 * folder and, when that fails, for the folder alone; folderShownMessage words the two failures for
 * the user. The desktop's opener takes each command line from a free function and hands it to the
 * ProgramRunner it owns, whose system version searches the PATH and runs programs through
 * wxExecute.
 */
#include "actions/showinfolder.h"

#include <algorithm>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace {

// A command line as the C library's exec takes it; the strings live as
// long as this object.
class Argv
{
public:
    explicit Argv(const std::vector<wxString>& args) : bytes(args.size()), pointers(args.size() + 1)
    {
        std::transform(args.begin(), args.end(), bytes.begin(),
                       [](const wxString& arg) { return std::string(arg.utf8_str().data()); });
        // The pointers lead into the strings of `bytes`, so neither vector may grow after this,
        // and a copy of the object would still point into the first one's strings.
        std::transform(bytes.begin(), bytes.end(), pointers.begin(),
                       [](std::string& b) { return &b[0]; });
        // exec finds the end of the arguments by this null, hence one slot more than there are
        // strings.
        pointers.back() = nullptr;
    }
    char** get() { return pointers.data(); }

private:
    std::vector<std::string> bytes;
    std::vector<char*> pointers;
};

class SystemRunner : public ProgramRunner
{
public:
    bool available(const wxString& program) override
    {
        wxString path;
        if (!wxGetEnv("PATH", &path))
            return false;
        // The '\0' turns off wxSplit's escape character, a backslash by default, so that a folder
        // name holding one stays whole.
        for (const wxString& folder : wxSplit(path, ':', '\0')) {
            // An empty entry of the PATH means the current folder: ":/usr/bin" looks for ./gdbus
            // first, then /usr/bin/gdbus.
            const wxString file = (folder.empty() ? wxString(".") : folder) + "/" + program;
            if (wxFileExists(file) && wxFileName::IsFileExecutable(file))
                return true;
        }
        return false;
    }

    int run(const std::vector<wxString>& argv) override
    {
        Argv args(argv);
        return int(wxExecute(args.get(), wxEXEC_BLOCK | wxEXEC_HIDE_CONSOLE));
    }

    bool start(const std::vector<wxString>& argv) override
    {
        Argv args(argv);
        // Asynchronous, wxExecute gives the process id, and 0 when the program could not be
        // started.
        return wxExecute(args.get(), wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE) > 0;
    }
};

class DesktopOpener : public FolderOpener
{
public:
    explicit DesktopOpener(std::unique_ptr<ProgramRunner> runner) : runner(std::move(runner)) {}

    bool showItems(const wxString& uri) override
    {
        // The call returns once the file manager has the request, within
        // its timeout.
        return runner->available("gdbus") && runner->run(showItemsCommand(uri)) == 0;
    }

    bool openFolder(const wxString& folder) override
    {
        // Not waited for: some openers stay until the window they open closes.
        return runner->available("xdg-open") && runner->start(openFolderCommand(folder));
    }

private:
    std::unique_ptr<ProgramRunner> runner;
};

}

std::unique_ptr<ProgramRunner> systemRunner()
{
    return std::make_unique<SystemRunner>();
}

// The timeout is in seconds and bounds how long the blocking run() holds its caller when the file
// manager does not answer. The quoting relies on fileUri, which writes a quote as %27; the last
// argument is an empty startup_id.
std::vector<wxString> showItemsCommand(const wxString& uri)
{
    // ShowItems(as uris, s startup_id), each argument a GVariant text with
    // its type: a URI holds no quote, so it is written as it is.
    return {"gdbus", "call", "--session", "--timeout", "5",
            "--dest", "org.freedesktop.FileManager1",
            "--object-path", "/org/freedesktop/FileManager1",
            "--method", "org.freedesktop.FileManager1.ShowItems",
            "@as ['" + uri + "']", "''"};
}

std::vector<wxString> openFolderCommand(const wxString& folder)
{
    return {"xdg-open", folder};
}

std::unique_ptr<FolderOpener> desktopFolderOpener(std::unique_ptr<ProgramRunner> runner)
{
    return std::make_unique<DesktopOpener>(std::move(runner));
}

wxString fileUri(const wxString& absolutePath)
{
    static const char* const hex = "0123456789ABCDEF";
    wxString uri = "file://";
    const wxScopedCharBuffer bytes = absolutePath.utf8_str();
    for (size_t i = 0; i < bytes.length(); ++i) {
        // Unsigned, so that c >> 4 stays within 0 to 15 for bytes from 0x80 up. The work is done
        // on bytes, not characters: "é" is C3 A9 in UTF-8 and becomes %C3%A9, a space becomes %20.
        const unsigned char c = static_cast<unsigned char>(bytes.data()[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += wxUniChar(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

FolderShown showInFolder(const wxString& path, FolderOpener& opener)
{
    if (path.empty() || !wxFileExists(path))
        return FolderShown::noFile;
    wxFileName file(path);
    // A file URI needs an absolute path. Without the tilde flag, a name that begins with "~" stays
    // a plain file name.
    if (!file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE))
        return FolderShown::noFile;
    if (opener.showItems(fileUri(file.GetFullPath())))
        return FolderShown::selected;
    // Success here means only that the opener started, since start() does not wait for it.
    if (opener.openFolder(file.GetPath()))
        return FolderShown::folderOnly;
    return FolderShown::noOpener;
}

wxString folderShownMessage(FolderShown shown, const wxString& path)
{
    switch (shown) {
    case FolderShown::noFile:
        return wxString::Format(L"Le fichier de cette photo n'existe pas : « %s ».", path);
    case FolderShown::noOpener:
        return wxString::Format(
            L"Impossible d'afficher « %s » dans son dossier : ni le gestionnaire de fichiers "
            L"(org.freedesktop.FileManager1) ni xdg-open ne sont disponibles.",
            path);
    case FolderShown::selected:
    case FolderShown::folderOnly:
        break;
    }
    return wxString();
}
