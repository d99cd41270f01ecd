// photoviewer-catalogue run as a user runs it (without a display), its
// catalogue read back by the viewer's own reader.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "exif_bytes.h"
#include "main.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// A uniform picture of the given size in the given format; the size tells
// the pictures apart once decoded.
std::string picture(wxBitmapType type, int width, int height)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 120, 40);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type)) << type;
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A JPEG with an Exif segment, as cameras write, right after its start.
std::string jpegTakenAt(int width, int height, const std::string& exifDate)
{
    const Bytes body = testbytes::exifSegment(false, exifDate);
    std::string segment = {'\xff', '\xe1', static_cast<char>((body.size() + 2) >> 8),
                           static_cast<char>(body.size() + 2)};
    segment.append(body.begin(), body.end());
    return picture(wxBITMAP_TYPE_JPEG, width, height).insert(2, segment);
}

struct Result
{
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the catalogue maker in `cwd`, with no display in its environment.
Result runMaker(const std::vector<std::string>& args, const fs::path& cwd)
{
    const fs::path outFile = cwd / ".maker-stdout", errFile = cwd / ".maker-stderr";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv = {const_cast<char*>(CATALOGUE_MAKER)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CATALOGUE_MAKER, argv.data());
        _exit(127);
    }
    Result result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.code = WEXITSTATUS(status);
    result.out = readText(outFile);
    result.err = readText(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return result;
}

// The catalogue as the viewer reads it: from the folder it describes.
bool readBack(const fs::path& folder, Catalogue& catalogue)
{
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const bool ok = readCatalogue("photos.xml", catalogue);
    fs::current_path(before);
    return ok;
}

std::vector<std::string> imagePaths(const fs::path& catalogueFile)
{
    std::vector<std::string> paths;
    const std::string text = readText(catalogueFile);
    wxXmlDocument doc;
    wxMemoryInputStream in(text.data(), text.size());
    if (!doc.Load(in, "UTF-8", 0))
        return paths;
    for (const wxXmlNode* photo = doc.GetRoot()->GetChildren(); photo; photo = photo->GetNext())
        for (const wxXmlNode* field = photo->GetChildren(); field; field = field->GetNext())
            if (field->GetName() == "img")
                paths.push_back(field->GetNodeContent().ToStdString(wxConvUTF8));
    return paths;
}

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Folder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "catalogue-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base = pattern;
        dir = base / "photos de vacances";
        fs::create_directory(dir);
        umask(022);
    }
    void TearDown() override { fs::remove_all(base); }

    fs::path base, dir;
};

// One picture per row, in the byte order of the file names: what the
// maker must list, and what the viewer must then show.
struct Picture
{
    std::string file;
    std::string nom;
    std::string date;
    int width, height;
    std::string content;
};

std::vector<Picture> awkwardPictures()
{
    const std::string noon = "2023:08:14 18:30:00";
    return {
        {"   .png", "   ", "", 2, 1, picture(wxBITMAP_TYPE_PNG, 2, 1)},
        {" espace  .png", " espace  ", "", 3, 1, picture(wxBITMAP_TYPE_PNG, 3, 1)},
        {".png", ".png", "", 4, 1, picture(wxBITMAP_TYPE_PNG, 4, 1)},
        {"Plage \xc3\xa0 Nice.jpg", "Plage \xc3\xa0 Nice", "2023-08-14 18:30:00", 5, 1,
         jpegTakenAt(5, 1, noon)},
        // Follows a dated photo: its empty date must not repeat that one.
        {"Rock & Roll.png", "Rock & Roll", "", 6, 1, picture(wxBITMAP_TYPE_PNG, 6, 1)},
        {"a<b>c ]]>.bmp", "a<b>c ]]>", "", 7, 1, picture(wxBITMAP_TYPE_BMP, 7, 1)},
        {"deux.points.jpg", "deux.points", "", 8, 1, picture(wxBITMAP_TYPE_JPEG, 8, 1)},
        {"l'\xc3\xa9t\xc3\xa9.tif", "l'\xc3\xa9t\xc3\xa9", "", 9, 1,
         picture(wxBITMAP_TYPE_TIFF, 9, 1)},
        {"ligne\tdeux\r\nlignes.png", "ligne\tdeux\r\nlignes", "", 13, 1,
         picture(wxBITMAP_TYPE_PNG, 13, 1)},
        {"sans-extension", "sans-extension", "", 10, 1, picture(wxBITMAP_TYPE_PNG, 10, 1)},
        {"say \"cheese\".ppm", "say \"cheese\"", "", 11, 1, picture(wxBITMAP_TYPE_PNM, 11, 1)},
        {"\xc3\x89t\xc3\xa9 \xe2\x82\xac.png", "\xc3\x89t\xc3\xa9 \xe2\x82\xac", "", 12, 1,
         picture(wxBITMAP_TYPE_PNG, 12, 1)},
    };
}

TEST_F(Folder, ListsEveryDecodablePictureInNameOrderAndTheViewerReadsItBack)
{
    const std::vector<Picture> pictures = awkwardPictures();
    for (auto p = pictures.rbegin(); p != pictures.rend(); ++p)
        writeBytes(dir / p->file, p->content);
    const std::string png = picture(wxBITMAP_TYPE_PNG, 20, 20);
    writeBytes(dir / "cass\xc3\xa9.png", png.substr(0, 8) + std::string(64, 'x'));
    fs::create_symlink("introuvable.jpg", dir / "disparu.jpg");
    // Names a UTF-8 XML document cannot hold.
    writeBytes(dir / "bip\x07.png", png);
    writeBytes(dir / "latin1 \xe9t\xe9.png", png);
    writeBytes(dir / "notes.txt", "pas une image\n");
    writeBytes(dir / "faux.jpg", "pas une image non plus\n");
    fs::create_directory(dir / "sous-dossier.png");
    writeBytes(dir / "sous-dossier.png" / "dedans.png", png);
    const std::vector<std::string> before = filesIn(dir);

    const Result run = runMaker({dir.string()}, base);

    // Written, with the bad files named (escaped), and only them.
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("cass\xc3\xa9.png"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("disparu.jpg"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("bip\\x07.png"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("latin1 \\xe9t\\xe9.png"), std::string::npos) << run.err;
    for (const char* quiet : {"notes.txt", "faux.jpg", "dedans", "Plage"})
        EXPECT_EQ(run.err.find(quiet), std::string::npos) << quiet << " in: " << run.err;

    Catalogue catalogue;
    ASSERT_TRUE(readBack(dir, catalogue));
    ASSERT_EQ(catalogue.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& expected = pictures[i];
        const Photo& photo = *catalogue[i];
        SCOPED_TRACE(expected.file);
        EXPECT_EQ(photo.nom.ToStdString(wxConvUTF8), expected.nom);
        EXPECT_EQ(photo.date.ToStdString(wxConvUTF8), expected.date);
        EXPECT_TRUE(photo.lieu.empty());
        EXPECT_TRUE(photo.theme.empty());
        // The size shows the viewer decoded this row's own file.
        ASSERT_TRUE(photo.image.IsOk());
        EXPECT_EQ(photo.image.GetWidth(), expected.width);
        EXPECT_EQ(photo.image.GetHeight(), expected.height);
    }
    std::vector<std::string> expectedPaths;
    for (const Picture& p : pictures)
        expectedPaths.push_back(p.file);
    EXPECT_EQ(imagePaths(dir / "photos.xml"), expectedPaths);

    // Nothing else was left in the folder, and others may read the catalogue.
    std::vector<std::string> after = before;
    after.push_back("photos.xml");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(filesIn(dir), after);
    EXPECT_EQ(fs::status(dir / "photos.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(Folder, ReplacesAnExistingCatalogueOnlyWithForce)
{
    writeBytes(dir / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    const std::string mine = "<photos><photo><nom>le mien</nom></photo></photos>\n";
    writeBytes(dir / "photos.xml", mine);

    const Result kept = runMaker({dir.string()}, base);
    EXPECT_EQ(kept.code, 3);
    EXPECT_NE(kept.err.find("--force"), std::string::npos) << kept.err;
    EXPECT_EQ(readText(dir / "photos.xml"), mine);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"photos.xml", "un.png"}));

    const Result replaced = runMaker({"--force", dir.string()}, base);
    EXPECT_EQ(replaced.code, 0);
    EXPECT_EQ(replaced.err, "");
    Catalogue catalogue;
    ASSERT_TRUE(readBack(dir, catalogue));
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue[0]->nom, "un");
    EXPECT_EQ(catalogue[0]->image.GetSize(), wxSize(3, 2));
    // The catalogue replaced is kept beside the new one, byte for byte.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"photos.xml", "photos.xml~", "un.png"}));
    EXPECT_EQ(readText(dir / "photos.xml~"), mine);
}

TEST_F(Folder, CommandLine)
{
    writeBytes(dir / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    fs::create_directory(base / "-dossier");
    writeBytes(base / "-dossier" / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    const std::string folder = dir.string();
    struct Case
    {
        std::vector<std::string> args;
        int code;
        std::string out;   // expected at the start of the standard output
    };
    const Case cases[] = {
        {{}, 2, ""},
        {{"--frobnicate", folder}, 2, ""},
        {{"-x", folder}, 2, ""},
        {{folder, folder}, 2, ""},
        {{"--help"}, 0, "Usage: photoviewer-catalogue [--force] FOLDER\n"},
        {{"--version"}, 0, "photoviewer-catalogue " PHOTOVIEWER_VERSION "\n"},
        {{(base / "absent").string()}, 3, ""},
        {{(dir / "un.png").string()}, 3, ""},
        {{"--", "-dossier"}, 0, "-dossier/photos.xml: 1 photo\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " [" + a + "]";
        SCOPED_TRACE(line);
        const Result r = runMaker(c.args, base);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        if (c.code == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err, "");
        }
        if (c.code == 2) {
            EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        }
    }
    // None of those wrote in the folder they named.
    EXPECT_FALSE(fs::exists(dir / "photos.xml"));
    EXPECT_TRUE(fs::exists(base / "-dossier" / "photos.xml"));
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    registerImageHandlers();
    return RUN_ALL_TESTS();
}
