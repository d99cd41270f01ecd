/*
 * Shows a file in the desktop's file manager by running helper programs. showInFolder checks the
 * path, then asks the FolderOpener to select the file by its URI, and falls back on opening the
 * folder alone. The FolderShown it returns is what folderShownMessage turns into a text for the
 * user.
 */
#include "showinfolder.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace {

// Whether `program` is an executable file in a folder of the PATH.
bool onPath(const wxString& program)
{
    wxString path;
    if (!wxGetEnv("PATH", &path))
        return false;
    // '\0' turns off wxSplit's escape character, so a backslash in a folder's name is kept. An
    // empty entry stands for the current directory.
    for (const wxString& folder : wxSplit(path, ':', '\0')) {
        const wxString file = (folder.empty() ? wxString(".") : folder) + "/" + program;
        if (wxFileExists(file) && wxFileName::IsFileExecutable(file))
            return true;
    }
    return false;
}

class DesktopOpener : public FolderOpener
{
public:
    bool showItems(const wxString& uri) override
    {
        if (!onPath("gdbus"))
            return false;
        // ShowItems(as uris, s startup_id). The URI holds no quote: it
        // is written as a GVariant string as it is.
        const wxString items = "['" + uri + "']";
        // The null at index 11 is a placeholder for the URI list, filled in below; the empty
        // string after it is the startup id, and the last null ends the arguments.
        const char* argv[] = {"gdbus", "call", "--session", "--timeout", "5",
                              "--dest", "org.freedesktop.FileManager1",
                              "--object-path", "/org/freedesktop/FileManager1",
                              "--method", "org.freedesktop.FileManager1.ShowItems",
                              nullptr, "", nullptr};
        // Named so that the bytes argv points to live until wxExecute returns.
        const wxScopedCharBuffer itemsUtf8 = items.utf8_str();
        argv[11] = itemsUtf8.data();
        // The call returns once the file manager has the request; the
        // program waits no more than its timeout, handling no event.
        return wxExecute(const_cast<char**>(argv), wxEXEC_BLOCK | wxEXEC_HIDE_CONSOLE) == 0;
    }

    bool openFolder(const wxString& folder) override
    {
        if (!onPath("xdg-open"))
            return false;
        // Held in a variable for the same reason: argv keeps only a pointer into it.
        const wxScopedCharBuffer folderUtf8 = folder.utf8_str();
        const char* argv[] = {"xdg-open", folderUtf8.data(), nullptr};
        // Not waited for: some openers stay until the window they open closes.
        return wxExecute(const_cast<char**>(argv), wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE) > 0;
    }
};

}

std::unique_ptr<FolderOpener> desktopFolderOpener()
{
    return std::make_unique<DesktopOpener>();
}

wxString fileUri(const wxString& absolutePath)
{
    static const char* const hex = "0123456789ABCDEF";
    wxString uri = "file://";
    const wxScopedCharBuffer bytes = absolutePath.utf8_str();
    for (size_t i = 0; i < bytes.length(); ++i) {
        // Unsigned, since a negative char would make c >> 4 a negative index into `hex`.
        const unsigned char c = static_cast<unsigned char>(bytes.data()[i]);
        // A quote is not in this list and becomes %27, which showItems relies on when it puts the
        // URI between quotes.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += wxUniChar(c);
        } else {
            // "é" is the bytes C3 A9 in UTF-8 and gives "%C3%A9": for C3, the high half is 12
            // ('C') and the low half 3.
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
    if (!file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE))
        return FolderShown::noFile;
    if (opener.showItems(fileUri(file.GetFullPath())))
        return FolderShown::selected;
    // Reached only when the file could not be selected; GetPath() leaves the file's name out.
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
    // Both successes give the empty string; they are listed rather than left to a default, so that
    // a compiler can warn of a new value not handled here.
    case FolderShown::selected:
    case FolderShown::folderOnly:
        break;
    }
    return wxString();
}
