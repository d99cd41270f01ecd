// Image paths written for another system, read through the catalogue as
// the viewer reads it: each reading that finds the file, the exact name
// winning over all of them, and the exact report when nothing is found.

#include <algorithm>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "catalogue/path.h"
#include "elsewhere.h"
#include "main.h"
#include "testutil.h"

namespace {

struct PathCase
{
    const char* what;
    std::vector<std::pair<std::string, int>> files;   // UTF-8 path, picture width
    std::string img;    // the img element's content in photos.xml; @DIR@ is the folder
    int width;          // of the picture the photo must show; 0: none
    std::string report; // with width 0: the path in the missing-file report
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.what;
}

class ResolvePath : public testing::TestWithParam<PathCase>
{
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_P(ResolvePath, ThroughTheCatalogue)
{
    const PathCase& c = GetParam();
    TempDir dir;
    const std::string folder(dir.path().utf8_str());
    for (const auto& file : c.files) {
        const wxString name = wxString::FromUTF8(file.first);
        const wxString parent = name.BeforeLast('/');
        if (!parent.empty()) {
            ASSERT_TRUE(wxFileName::Mkdir(parent, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        }
        writePicture(name, file.second, 3, *wxBLUE);
    }
    dir.write("photos.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n  <photo>\n"
                            "    <nom>n</nom>\n    <img>" +
                                replaced(c.img, "@DIR@", folder) +
                                "</img>\n  </photo>\n</photos>\n");
    LogCapture log;
    Catalogue catalogue;
    ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
    ASSERT_EQ(catalogue.size(), 1u);
    const Photo& photo = *catalogue[0];
    EXPECT_EQ(photo.nom, "n");
    if (c.width > 0) {
        ASSERT_TRUE(photo.image.IsOk()) << log.dump();
        EXPECT_EQ(photo.image.GetSize(), wxSize(c.width, 3));
        EXPECT_TRUE(log.entries.empty()) << log.dump();
    } else {
        EXPECT_FALSE(photo.image.IsOk());
        ASSERT_EQ(log.entries.size(), 1u) << log.dump();
        const wxString path = wxString::FromUTF8(replaced(c.report, "@DIR@", folder));
        EXPECT_TRUE(log.has(wxLOG_Error,
                            "Can't load image from file '" + path + "': file does not exist."))
            << log.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolvePath,
    testing::Values(
        // Each reading on its own.
        PathCase{"a path on a line of its own", {{"plage.png", 5}},
                 "\n      plage.png\n    ", 5, ""},
        PathCase{"backslashes", {{"vacances/2023/plage.png", 6}},
                 "vacances\\2023\\plage.png", 6, ""},
        PathCase{"another letter case, in every component",
                 {{"Vacances/\xc3\x89t\xc3\xa9/plage.png", 7}},
                 "VACANCES/\xc3\xa9T\xc3\x89/Plage.PNG", 7, ""},
        PathCase{"a file URL", {{"vacances/plage d'\xc3\xa9t\xc3\xa9.png", 8}},
                 "file://@DIR@/vacances/plage%20d'%C3%A9t%C3%A9.png", 8, ""},
        PathCase{"a file URL of localhost", {{"plage.png", 9}},
                 "file://localhost@DIR@/plage.png", 9, ""},
        // Readings that build on the ones before.
        PathCase{"a Windows path on its own line, in capitals",
                 {{"vacances/plage.png", 10}},
                 "\n      VACANCES\\PLAGE.PNG  \n    ", 10, ""},
        PathCase{"a file URL in another case", {{"vacances/plage.png", 11}},
                 "  file://@DIR@/Vacances/PLAGE.png\n", 11, ""},
        // The exact name, where it names a file, wins.
        PathCase{"the exact case over another", {{"Plage.png", 12}, {"plage.png", 13}},
                 "Plage.png", 12, ""},
        PathCase{"white space that is part of the name",
                 {{"plage.png  ", 14}, {"plage.png", 15}}, "plage.png  ", 14, ""},
        PathCase{"a backslash that is part of the name",
                 {{"a\\b.png", 16}, {"a/b.png", 17}}, "a\\b.png", 16, ""},
        PathCase{"a file named like a URL",
                 {{"file:/x.png", 18}, {"x.png", 19}}, "file:/x.png", 18, ""},
        PathCase{"an exact component beside its case variants",
                 {{"vacances/plage.png", 20}, {"VACANCES/autre.png", 21}},
                 "vacances/PLAGE.png", 20, ""},
        // Nothing found: the report names the path as written.
        PathCase{"no such file", {{"plage.png", 5}}, "plages.png", 0, "plages.png"},
        PathCase{"two entries of the folder match but for case",
                 {{"Plage.png", 5}, {"plage.PNG", 6}}, "PLAGE.png", 0, "PLAGE.png"},
        PathCase{"two folders match but for case",
                 {{"Vacances/plage.png", 5}, {"vacances/autre.png", 6}},
                 "VACANCES/plage.png", 0, "VACANCES/plage.png"},
        PathCase{"the text as delivered, trailing line break and all", {},
                 "\n      absent.png\n    ", 0,
                 "      absent.png\n    "},
        PathCase{"a folder, not a file", {{"plage.png/dedans.png", 5}}, "PLAGE.PNG", 0,
                 "PLAGE.PNG"},
        // No reading goes where the path does not lead.
        PathCase{"a file URL of another machine", {{"plage.png", 5}},
                 "file://serveur@DIR@/plage.png", 0, "file://serveur@DIR@/plage.png"},
        PathCase{"an escaped folder separator", {{"vacances/plage.png", 5}},
                 "file://@DIR@/vacances%2Fplage.png", 0, "file://@DIR@/vacances%2Fplage.png"},
        PathCase{"an escaped parent folder", {{"plage.png", 5}},
                 "file://@DIR@/sous/%2E%2E/plage.png", 0, "file://@DIR@/sous/%2E%2E/plage.png"},
        PathCase{"a file of the same name elsewhere", {{"autre/plage.png", 5}},
                 "vacances\\plage.png", 0, "vacances\\plage.png"},
        PathCase{"a bad escape", {{"plage.png", 5}}, "file://@DIR@/pla%g.png", 0,
                 "file://@DIR@/pla%g.png"},
        // Names written on a Mac (decomposed) or elsewhere (composed).
        PathCase{"composed in the catalogue, decomposed on disk",
                 {{"e\xcc\x81t\xc3\xa9/cafe\xcc\x81.png", 22}},
                 "\xc3\xa9t\xc3\xa9/caf\xc3\xa9.png", 22, ""},
        PathCase{"decomposed in the catalogue, composed on disk",
                 {{"\xc3\xa9t\xc3\xa9/caf\xc3\xa9.png", 23}},
                 "e\xcc\x81te\xcc\x81/cafe\xcc\x81.png", 23, ""},
        PathCase{"another normalisation and another case", {{"Caf\xc3\xa9.png", 24}},
                 "CAFE\xcc\x81.PNG", 24, ""},
        PathCase{"trailing dots and spaces, as Windows ignores them",
                 {{"vacances/plage.png", 25}}, "vacances. \\plage.png. .", 25, ""},
        // Absolute paths of other machines: the longest trailing part that
        // names a file under the catalogue's folder.
        PathCase{"a drive letter", {{"Vacances/plage.png", 26}},
                 "C:\\Users\\Public\\Pictures\\Vacances\\plage.png", 26, ""},
        PathCase{"a share", {{"Vacances/plage.png", 27}},
                 "\\\\serveur\\photos\\Vacances\\plage.png", 27, ""},
        PathCase{"a file URL with a drive letter", {{"Vacances/plage d'\xc3\xa9t\xc3\xa9.png", 28}},
                 "file:///C:/Users/Public/Vacances/plage%20d'%C3%A9t%C3%A9.png", 28, ""},
        PathCase{"a POSIX path of another machine", {{"2023/plage.png", 29}},
                 "/home/marie/Images/Vacances/2023/plage.png", 29, ""},
        // One path alone is as well read from C:\Photos as from
        // C:\Photos\Vacances: the deeper folder stands for the catalogue's.
        PathCase{"two folders as good: the deeper one", {{"plage.png", 30}, {"Vacances/plage.png", 31}},
                 "C:\\Photos\\Vacances\\plage.png", 30, ""},
        PathCase{"a drive letter, in another case and normalisation",
                 {{"\xc3\x89t\xc3\xa9/plage.png", 32}}, "D:\\Photos\\E\xcc\x81TE\xcc\x81\\PLAGE.PNG",
                 32, ""},
        PathCase{"a parent folder in the path", {{"plage.png", 33}},
                 "C:\\Photos\\..\\plage.png", 33, ""},
        // The exact name still wins.
        PathCase{"the exact normalisation over another",
                 {{"caf\xc3\xa9.png", 34}, {"cafe\xcc\x81.png", 35}}, "cafe\xcc\x81.png", 35, ""},
        PathCase{"trailing dots that are part of the name",
                 {{"plage.png.", 36}, {"plage.png", 37}}, "plage.png.", 36, ""},
        PathCase{"an exact path of this machine over a trailing part",
                 {{"vacances/plage.png", 38}, {"plage.png", 39}}, "@DIR@/vacances/plage.png", 38,
                 ""},
        // Nothing found, or more than one: the report names the path as written.
        PathCase{"two names the same but for trailing dots",
                 {{"plage.png.", 5}, {"plage.png..", 6}}, "plage.png", 0, "plage.png"},
        PathCase{"every trailing part ambiguous", {{"Plage.png", 5}, {"plage.PNG", 6}},
                 "C:\\Photos\\PLAGE.png", 0, "C:\\Photos\\PLAGE.png"},
        PathCase{"no trailing part names a file", {{"autre/plage.png", 5}},
                 "C:\\Photos\\Vacances\\plage.png", 0, "C:\\Photos\\Vacances\\plage.png"},
        PathCase{"a drive-like relative path is no absolute one", {{"plage.png", 5}},
                 "C:plage.png", 0, "C:plage.png"}));

// Whole catalogues written elsewhere, loaded as the viewer loads them, on
// one thread or several: each photo shows the picture of the file its
// catalogue meant, or none, reported missing under its path as written.
class LoadElsewhere : public testing::TestWithParam<Elsewhere>
{
};

TEST_P(LoadElsewhere, EachPhotoShowsTheFileItsCatalogueMeantOrNone)
{
    const Elsewhere& c = GetParam();
    TempDir dir;
    // Each file its own width, to tell which one a photo shows.
    for (size_t i = 0; i < c.files.size(); ++i) {
        const wxString name = wxString::FromUTF8(c.files[i]);
        if (name.Contains("/")) {
            ASSERT_TRUE(wxFileName::Mkdir(name.BeforeLast('/'), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        }
        writePicture(name, int(i) + 2, 3, *wxBLUE);
    }
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n";
    for (const std::string& img : c.imgs)
        document += "  <photo><nom>n</nom><img>" + img + "</img></photo>\n";
    dir.write("photos.xml", document + "</photos>\n");
    LogCapture log;
    Catalogue catalogue;
    ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
    ASSERT_EQ(catalogue.size(), c.imgs.size());
    size_t missing = 0;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(c.imgs[i]);
        const wxImage& image = catalogue[i]->image;
        if (c.shows[i].empty()) {
            EXPECT_FALSE(image.IsOk());
            EXPECT_TRUE(log.has(wxLOG_Error, "Can't load image from file '" +
                                                 wxString::FromUTF8(c.imgs[i]) +
                                                 "': file does not exist."))
                << log.dump();
            ++missing;
            continue;
        }
        const auto file = std::find(c.files.begin(), c.files.end(), c.shows[i]);
        ASSERT_NE(file, c.files.end());
        ASSERT_TRUE(image.IsOk()) << log.dump();
        EXPECT_EQ(image.GetWidth(), int(file - c.files.begin()) + 2);
    }
    EXPECT_EQ(log.entries.size(), missing) << log.dump();
}

INSTANTIATE_TEST_SUITE_P(Elsewhere, LoadElsewhere, testing::ValuesIn(elsewhereTable()));

TEST(ResolvePath, FromAnotherFolder)
{
    // The maker resolves the paths of a catalogue that is not in its
    // working directory: the result stays relative to the catalogue.
    TempDir dir;
    ASSERT_TRUE(wxMkdir("album"));
    writePicture("album/plage.png", 4, 3, *wxBLUE);
    EXPECT_EQ(resolvePicturePath("PLAGE.PNG", dir.path() + "/album"), "plage.png");
    EXPECT_EQ(resolvePicturePath(" plage.png", "album"), "plage.png");
    EXPECT_EQ(resolvePicturePath("PLAGE.PNG"), "PLAGE.PNG");
    EXPECT_EQ(resolvePicturePath("ALBUM\\PLAGE.PNG"), "album/plage.png");
}

TEST(ResolvePath, NeverOutsideTheCataloguesFolder)
{
    // A trailing part is taken under the catalogue's folder only: a path
    // that climbs out of it names nothing there.
    TempDir dir;
    ASSERT_TRUE(wxMkdir("album"));
    ASSERT_TRUE(wxMkdir("dehors"));
    writePicture("dehors/plage.png", 4, 3, *wxBLUE);
    writePicture("album/ici.png", 4, 3, *wxBLUE);
    for (const char* img : {"C:\\x\\..\\..\\dehors\\plage.png", "/x/../../dehors/plage.png",
                            "file:///C:/photos/%2E%2E/dehors/plage.png"}) {
        EXPECT_EQ(resolvePicturePath(img, "album"), img);
    }
    EXPECT_EQ(resolvePicturePath("C:\\x\\..\\ici.png", "album"), "ici.png");
    EXPECT_EQ(resolvePicturePath("\\\\serveur\\album\\ici.png", dir.path() + "/album"), "ici.png");
}

TEST(ResolvePath, SeesTheFolderAsItIsNow)
{
    // The listings of folders are kept between photos: a folder that
    // changes in between is listed again.
    TempDir dir;
    ASSERT_TRUE(wxMkdir("album"));
    EXPECT_EQ(resolvePicturePath("ALBUM/PLAGE.PNG"), "ALBUM/PLAGE.PNG");
    writePicture("album/plage.png", 4, 3, *wxBLUE);
    EXPECT_EQ(resolvePicturePath("ALBUM/PLAGE.PNG"), "album/plage.png");
    writePicture("album/Plage.png", 4, 3, *wxBLUE);
    EXPECT_EQ(resolvePicturePath("ALBUM/PLAGE.PNG"), "ALBUM/PLAGE.PNG");
    ASSERT_TRUE(wxRemoveFile("album/Plage.png"));
    ASSERT_TRUE(wxRenameFile("album", "Album"));
    EXPECT_EQ(resolvePicturePath("ALBUM/PLAGE.PNG"), "Album/plage.png");
}

}  // namespace
