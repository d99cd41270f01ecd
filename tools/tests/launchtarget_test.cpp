// What photoviewer-open makes of the argument a desktop gives it: the local
// path of a file: URL, and the folder whose catalogue a path names.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "launchtarget.h"

namespace fs = std::filesystem;

namespace {

TEST(LauncherArgument, LocalPathOfPathsAndFileUrls)
{
    struct Case
    {
        const char* argument;
        bool local;
        // Compared only when local is true; the refused arguments leave it empty.
        const char* path;
    };
    // Decoding works on bytes: %C3%A9 becomes the two UTF-8 bytes of one accented letter, and %2f
    // becomes a real slash. %00 is refused, since a NUL would cut the path short in system calls.
    // An empty host or localhost in any letter case means this machine.
    const Case cases[] = {
        {"/home/ana/Images/photos.xml", true, "/home/ana/Images/photos.xml"},
        {"photos.xml", true, "photos.xml"},
        // A plain path keeps its percent signs: only URLs are decoded.
        {"/tmp/100%25/photos.xml", true, "/tmp/100%25/photos.xml"},
        {"http:photos.xml", true, "http:photos.xml"},
        {"file:///home/ana/Mes%20photos/photos.xml", true, "/home/ana/Mes photos/photos.xml"},
        {"file:///home/ana/%C3%A9t%C3%A9/photos.xml", true, "/home/ana/\xc3\xa9t\xc3\xa9/photos.xml"},
        {"FILE:///tmp/a%2fb", true, "/tmp/a/b"},
        {"file://localhost/tmp/photos.xml", true, "/tmp/photos.xml"},
        {"file://LOCALHOST/tmp/photos.xml", true, "/tmp/photos.xml"},
        {"file:/tmp/photos.xml", true, "/tmp/photos.xml"},
        {"file://nas/photos/photos.xml", false, ""},
        {"file://localhost", false, ""},
        {"file:photos.xml", false, ""},
        {"file:///tmp/a%2", false, ""},
        {"file:///tmp/a%zz", false, ""},
        {"file:///tmp/a%00b", false, ""},
        {"file:///tmp/photos.xml?x=1", false, ""},
        {"file:///tmp/photos.xml#top", false, ""},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a call that returns true without setting the path fails the
        // comparison below.
        std::string path = "unchanged";
        EXPECT_EQ(localPath(c.argument, path), c.local) << c.argument;
        if (c.local) {
            EXPECT_EQ(path, c.path) << c.argument;
        }
    }
}

// GoogleTest makes a new fixture object for each test, so each one gets its own folder tree and
// may change it freely.
class LauncherTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be a writable array: mkdtemp replaces the six X characters in place, and top is
        // then read from it.
        char pattern[] = "/tmp/launchtarget-XXXXXX";
        // A failure here leaves SetUp at once, and GoogleTest then skips the test body.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top = pattern;
        fs::create_directories(top / "album");
        fs::create_directories(top / "empty");
        // A folder that bears the catalogue's name, to check that the name alone is not enough.
        fs::create_directories(top / "odd" / "photos.xml");
        write(top / "album" / "photos.xml");
        write(top / "album" / "notes.xml");
        write(top / "PHOTOS.XML");
        // The folder still holds nothing called photos.xml, so it counts as having no catalogue.
        fs::create_symlink(top / "album" / "photos.xml", top / "empty" / "link.xml");
        fs::create_directories(top / "linked");
        // The link has the right name, so the expected folder is the one holding the link, not
        // album where the file really is.
        fs::create_symlink(top / "album" / "photos.xml", top / "linked" / "photos.xml");
    }
    // Removes the symbolic links themselves without following them.
    void TearDown() override { fs::remove_all(top); }

    static void write(const fs::path& path)
    {
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement. It does not create folders: the parent must exist first.
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<photos/>\n";
    }

    fs::path top;
};

TEST_F(LauncherTarget, FolderOfEachKindOfArgument)
{
    const std::string t = top.string();
    struct Case
    {
        std::string argument;
        TargetKind kind;
        // Checked only for catalogue and noCatalogue. It is the folder as the argument spells it:
        // "/album/" keeps its last slash, and "/odd/photos.xml", being a folder, is its own
        // answer.
        std::string folder;
    };
    const Case cases[] = {
        {t + "/album/photos.xml", TargetKind::catalogue, t + "/album"},
        {t + "/album", TargetKind::catalogue, t + "/album"},
        {t + "/album/", TargetKind::catalogue, t + "/album/"},
        {"file://" + t + "/album/photos.xml", TargetKind::catalogue, t + "/album"},
        {t + "/linked", TargetKind::catalogue, t + "/linked"},
        {t + "/linked/photos.xml", TargetKind::catalogue, t + "/linked"},
        {t + "/album/notes.xml", TargetKind::notCatalogue, ""},
        // Letter case counts: the viewer opens photos.xml, not PHOTOS.XML.
        {t + "/PHOTOS.XML", TargetKind::notCatalogue, ""},
        // A link named otherwise is not opened for the file it points to.
        {t + "/empty/link.xml", TargetKind::notCatalogue, ""},
        {t + "/odd/photos.xml", TargetKind::noCatalogue, t + "/odd/photos.xml"},
        {t + "/odd", TargetKind::noCatalogue, t + "/odd"},
        {t + "/empty", TargetKind::noCatalogue, t + "/empty"},
        {t + "/gone/photos.xml", TargetKind::missing, ""},
        {t + "/gone", TargetKind::missing, ""},
        {"", TargetKind::missing, ""},
        {"file://nas" + t + "/album/photos.xml", TargetKind::notLocal, ""},
        // A URL that cannot name a file is told apart from one of another machine.
        {"file://" + t + "/album%00/photos.xml", TargetKind::notFileUrl, ""},
        {"file://localhost" + t + "/album/photos.xml%zz", TargetKind::notFileUrl, ""},
        {"file://" + t + "/album/photos.xml?x=1", TargetKind::notFileUrl, ""},
        {"file:photos.xml", TargetKind::notFileUrl, ""},
        {"file://localhost", TargetKind::notFileUrl, ""},
    };
    for (const Case& c : cases) {
        const LaunchTarget target = resolveTarget(c.argument);
        EXPECT_EQ(target.kind, c.kind) << c.argument;
        if (c.kind == TargetKind::catalogue || c.kind == TargetKind::noCatalogue) {
            EXPECT_EQ(target.folder, c.folder) << c.argument;
        }
        // The message names the file as the user knows it, decoded.
        if (c.kind != TargetKind::notLocal && c.kind != TargetKind::notFileUrl) {
            // The temporary folder's name has no colon, so "file:" can only be found here if the
            // URL was kept undecoded.
            EXPECT_EQ(target.path.find("file:"), std::string::npos) << c.argument;
        }
    }
}

TEST_F(LauncherTarget, CatalogueInTheCurrentFolder)
{
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before TearDown deletes
    // this one; later tests would otherwise run from a folder that no longer exists.
    fs::current_path(top / "album");
    const LaunchTarget target = resolveTarget("photos.xml");
    fs::current_path(before);
    EXPECT_EQ(target.kind, TargetKind::catalogue);
    // A bare file name has no parent part, so the folder is given as "." rather than as an empty
    // string.
    EXPECT_EQ(target.folder, ".");
}

} // namespace
