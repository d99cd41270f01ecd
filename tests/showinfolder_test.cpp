// Showing a photo's file in its folder: what would be run, without a desktop.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "actions/showinfolder.h"

namespace {

// Records the command lines, with the programs "installed" and the exit
// status of gdbus as told.
class RecordingRunner : public ProgramRunner
{
public:
    // By default both programs are found and gdbus succeeds, so a test that sets nothing takes the
    // file manager's way whenever the file can be shown.
    std::vector<wxString> installed{"gdbus", "xdg-open"};
    int gdbusStatus = 0;
    // Both lists belong to the test, because the runner itself is moved into the opener: what was
    // run is read through them afterwards, so they must outlive the opener.
    std::vector<std::vector<wxString>>* ran;
    std::vector<std::vector<wxString>>* started;

    RecordingRunner(std::vector<std::vector<wxString>>* ran, std::vector<std::vector<wxString>>* started)
        : ran(ran), started(started)
    {
    }
    bool available(const wxString& program) override
    {
        for (const wxString& p : installed)
            if (p == program)
                return true;
        return false;
    }
    // Nothing is executed. The command line is kept and the told status returned, 0 standing for a
    // file manager that answered.
    int run(const std::vector<wxString>& argv) override
    {
        ran->push_back(argv);
        return gdbusStatus;
    }
    // A start counts as successful here, so what decides whether the folder opens is whether
    // xdg-open is in `installed`.
    bool start(const std::vector<wxString>& argv) override
    {
        started->push_back(argv);
        return true;
    }
};

TEST(ShowInFolder, TheFileManagerIsAskedOverDBusElseTheFolderOpenedElseItIsSaid)
{
    // CreateTempFileName makes a file to reserve its unique name; the file has to go before a
    // folder can take that name.
    const wxString folder = wxFileName::CreateTempFileName("folder");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxMkdir(folder));
    // The space, the apostrophe and the accents each need escaping: é, for one, is two bytes in
    // UTF-8 and comes out as %C3%A9.
    const wxString file = folder + wxString(L"/plage d'été.jpg");
    std::ofstream(std::string(file.utf8_str())) << "x";
    const wxString uri = fileUri(file);
    EXPECT_TRUE(uri.EndsWith("/plage%20d%27%C3%A9t%C3%A9.jpg")) << uri;

    // Each row is one way down the fallbacks. With both programs and status 1, gdbus is run,
    // fails, and xdg-open is started on the folder; with gdbus alone and status 1, it is run too,
    // but nothing is left to start, hence noOpener.
    const struct
    {
        std::vector<wxString> installed;
        int gdbusStatus;
        FolderShown shown;
        bool askedManager;
        bool openedFolder;
    } cases[] = {
        {{"gdbus", "xdg-open"}, 0, FolderShown::selected, true, false},
        {{"gdbus", "xdg-open"}, 1, FolderShown::folderOnly, true, true},   // no file manager on the bus
        {{"xdg-open"}, 0, FolderShown::folderOnly, false, true},
        {{"gdbus"}, 1, FolderShown::noOpener, true, false},
        {{}, 0, FolderShown::noOpener, false, false},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<wxString>> ran, started;
        // The runner is set up before the move below, which leaves this pointer null.
        auto runner = std::make_unique<RecordingRunner>(&ran, &started);
        runner->installed = c.installed;
        runner->gdbusStatus = c.gdbusStatus;
        const std::unique_ptr<FolderOpener> opener = desktopFolderOpener(std::move(runner));
        EXPECT_EQ(showInFolder(file, *opener), c.shown);
        // An assertion that stops the test, since ran[0] is read next and must exist.
        ASSERT_EQ(ran.size(), c.askedManager ? 1u : 0u);
        if (c.askedManager) {
            // Each argument is an element of its own, so no shell quoting applies. The quotes
            // around the URI are GVariant's, and they hold because an apostrophe in the name has
            // already become %27.
            const std::vector<wxString> expected = {
                "gdbus", "call", "--session", "--timeout", "5",
                "--dest", "org.freedesktop.FileManager1",
                "--object-path", "/org/freedesktop/FileManager1",
                "--method", "org.freedesktop.FileManager1.ShowItems",
                "@as ['" + uri + "']", "''"};
            EXPECT_EQ(ran[0], expected);
        }
        ASSERT_EQ(started.size(), c.openedFolder ? 1u : 0u);
        if (c.openedFolder) {
            EXPECT_EQ(started[0], (std::vector<wxString>{"xdg-open", folder}));
        }
    }
    EXPECT_TRUE(folderShownMessage(FolderShown::noOpener, "a.jpg").StartsWith(L"Impossible d'afficher « a.jpg »"));
    EXPECT_TRUE(folderShownMessage(FolderShown::selected, "a.jpg").empty());

    // A photo without a file asks nothing.
    std::vector<std::vector<wxString>> ran, started;
    const std::unique_ptr<FolderOpener> opener =
        desktopFolderOpener(std::make_unique<RecordingRunner>(&ran, &started));
    EXPECT_EQ(showInFolder(folder + "/absente.jpg", *opener), FolderShown::noFile);
    EXPECT_EQ(showInFolder("", *opener), FolderShown::noFile);
    // The folder still exists at this point, so this shows that existing is not enough: the path
    // has to be a file.
    EXPECT_EQ(showInFolder(folder, *opener), FolderShown::noFile);   // a folder is no photo
    EXPECT_TRUE(ran.empty() && started.empty());
    // The file goes first, as wxRmdir removes only an empty folder.
    wxRemoveFile(file);
    wxRmdir(folder);
}

TEST(ShowInFolder, AFileUriWritesEveryByteButThePlainOnesAsEscapes)
{
    // The percent sign is escaped as well, so 50% gives 50%25 and decoding the URI gives back the
    // same path.
    const struct
    {
        const wchar_t* path;
        const char* uri;
    } cases[] = {
        {L"/home/anne/plage.jpg", "file:///home/anne/plage.jpg"},
        {L"/a b/c~d_e-f.g", "file:///a%20b/c~d_e-f.g"},
        {L"/Été/ça.png", "file:///%C3%89t%C3%A9/%C3%A7a.png"},
        // What would end the GVariant text or the URI's path.
        {L"/it's/50%#1?.jpg", "file:///it%27s/50%25%231%3F.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileUri(c.path), c.uri);
}

}
