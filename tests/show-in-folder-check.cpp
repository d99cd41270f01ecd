// Asks the desktop, through the viewer's own opener, to show the file given
// in its folder, and prints what became of it: selected, folderOnly,
// noFile or noOpener. Run by tests/show-in-folder.sh on a private D-Bus.

#include <cstdio>

#include <wx/init.h>

#include "actions/showinfolder.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: show_in_folder_check FILE\n");
        return 2;
    }
    wxInitializer init;
    const std::unique_ptr<FolderOpener> opener = desktopFolderOpener();
    const char* names[] = {"selected", "folderOnly", "noFile", "noOpener"};
    std::printf("%s\n", names[int(showInFolder(wxString::FromUTF8(argv[1]), *opener))]);
    return 0;
}
