// photoviewer-catalogue run as a user runs it (without a display), its
// catalogue read back by the viewer's own reader.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "exif_bytes.h"
#include "load/readcatalogue.h"
#include "picture/handlers.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// The bytes of the file, with no line-end conversion. A file that cannot be opened gives an empty
// string rather than a failure, so a test that needs the file to exist has to check that
// separately.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the file or replaces what it held. The ASSERT stops this helper alone: the calling test
// is marked as failed but goes on to its next line.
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
    // SaveFile finds its encoder among the registered image handlers, so this works once main has
    // called registerImageHandlers. The stream collects the encoded file in memory, and CopyTo
    // then moves it into a string sized to fit.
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
    // The marker FF E1, then the length on two bytes, high byte first. That length counts its own
    // two bytes but not the marker: a body of 300 bytes gives 302, written 01 2E.
    std::string segment = {'\xff', '\xe1', static_cast<char>((body.size() + 2) >> 8),
                           static_cast<char>(body.size() + 2)};
    segment.append(body.begin(), body.end());
    // Offset 2 is just behind FF D8, the two bytes that start a JPEG, so the segment comes before
    // whatever the encoder wrote next.
    return picture(wxBITMAP_TYPE_JPEG, width, height).insert(2, segment);
}

// What a run left behind. The code stays -1 when the maker did not exit by itself (the fork
// failed, or a signal ended it), which no expected status equals.
struct Result
{
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the catalogue maker in `cwd`, with no display in its environment;
// `unprivileged`: run by root, as the user nobody, for whom only what is
// writable by all is writable (root may write anywhere).
Result runMaker(const std::vector<std::string>& args, const fs::path& cwd,
                bool unprivileged = false)
{
    // The output is caught in files, not on a terminal, so Progress finds isatty false and prints
    // nothing. The files lie in the working directory of the run and are removed before returning,
    // so that a later filesIn of the same folder does not list them.
    const fs::path outFile = cwd / ".maker-stdout", errFile = cwd / ".maker-stderr";
    const pid_t child = fork();
    if (child == 0) {
        // Opened before the change of user below: nobody may be unable to create files in `cwd`,
        // but descriptors that are already open stay usable after setuid.
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit rather than exit in the child: exit would run the cleanup of the test program a
        // second time and flush its copied output buffers. 127 is the status shells use for a
        // command that could not be run, so it stands apart from the statuses 0 to 3 the tests
        // expect.
        if (out < 0 || err < 0)
            _exit(127);
        // The groups go first and the user last: once setuid has given up root, the process may no
        // longer change its groups. For a caller who is not root the condition is false and the
        // maker runs as that caller.
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(127);
        // This comes after the change of user, so an unprivileged run also needs `cwd` to be open
        // to nobody. The two redirections replace the standard output and error inherited from the
        // test.
        if (chdir(cwd.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // execv wants pointers to char it promises not to write through, hence the casts. The
        // strings belong to `args`, which lives on in the child's copy of memory until the exec,
        // and the null pushed last ends the list.
        std::vector<char*> argv = {const_cast<char*>(CATALOGUE_MAKER)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CATALOGUE_MAKER, argv.data());
        _exit(127);
    }
    Result result;
    int status = 0;
    // WEXITSTATUS means something only for a process that exited, so WIFEXITED is tested first.
    // The wait also ensures that the maker has finished writing before the two files are read.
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
    // Paths in a catalogue are relative to the folder it lies in, while the current path belongs
    // to the whole process. It is put back whether the reading succeeded or not, so that a later
    // relative path means what it did before.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const bool ok = readCatalogue("photos.xml", catalogue);
    fs::current_path(before);
    return ok;
}

// The content of the img elements in document order, as UTF-8 and with entities resolved:
// a&amp;b.png comes back as a&b.png. Nothing is trimmed or looked up on disk, so the paths are
// compared as written. A document that does not parse gives an empty list.
std::vector<std::string> imagePaths(const fs::path& catalogueFile)
{
    std::vector<std::string> paths;
    const std::string text = readText(catalogueFile);
    wxXmlDocument doc;
    // The stream reads from the memory of `text` without copying it, so `text` has to outlive the
    // parsing.
    wxMemoryInputStream in(text.data(), text.size());
    if (!doc.Load(in, "UTF-8", 0))
        return paths;
    for (const wxXmlNode* photo = doc.GetRoot()->GetChildren(); photo; photo = photo->GetNext())
        for (const wxXmlNode* field = photo->GetChildren(); field; field = field->GetNext())
            if (field->GetName() == "img")
                paths.push_back(field->GetNodeContent().ToStdString(wxConvUTF8));
    return paths;
}

// The names directly in the folder, hidden ones and subfolders included. A directory iterator
// gives no particular order; std::string compares bytes as unsigned, so after the sort "B" comes
// before "a" and a UTF-8 accent after "z". The tests compare whole lists, which also catches files
// left over.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a fresh temporary tree. `dir` is the folder to catalogue and `base` the one
// around it: source material and folders that must stay outside the catalogue go in `base`, which
// is also the usual working directory of the runs.
class Folder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and `base` is set
        // from that string after the call.
        std::string pattern = (fs::temp_directory_path() / "catalogue-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base = pattern;
        // The spaces in this name put unquoted paths to the test: a command line that forgets its
        // quotes would see three arguments.
        dir = base / "photos de vacances";
        fs::create_directory(dir);
        // Inherited by the maker through fork, so the permissions expected of new files do not
        // depend on the umask of whoever runs the tests.
        umask(022);
    }
    // Runs after a failed test as well. Links are removed as links, so what they point to outside
    // the tree is left alone.
    void TearDown() override { fs::remove_all(base); }

    fs::path base, dir;
};

// One picture per row, in the byte order of the file names: what the
// maker must list, and what the viewer must then show.
struct Picture
{
    // `file` is the name on disk, as raw bytes, `nom` the label expected for it and `date` the one
    // expected from its Exif, empty when it has none. `content` holds the encoded bytes to write.
    std::string file;
    std::string nom;
    std::string date;
    int width, height;
    std::string content;
};

// The rows must stay in byte order, since the test compares them to the catalogue by index, and
// the widths must stay distinct (2 to 13), since they identify the decoded file. The labels follow
// labelOf: "   .png" loses its extension and leaves three spaces, while ".png", which starts with
// its only dot, is kept whole.
std::vector<Picture> awkwardPictures()
{
    // In Exif form, with colons in the date; the catalogue is expected to hold it as 2023-08-14
    // 18:30:00.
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

// Mixes the awkward names with files that cannot be listed, and checks three views of one run: the
// messages and exit status, the catalogue as the viewer reads it, and the raw paths and files on
// disk.
TEST_F(Folder, ListsEveryDecodablePictureInNameOrderAndTheViewerReadsItBack)
{
    const std::vector<Picture> pictures = awkwardPictures();
    // Written from last to first, so that a list in order of creation would come out reversed and
    // fail.
    for (auto p = pictures.rbegin(); p != pictures.rend(); ++p)
        writeBytes(dir / p->file, p->content);
    const std::string png = picture(wxBITMAP_TYPE_PNG, 20, 20);
    // The eight bytes kept are the PNG signature: the file is recognised as a PNG but cannot be
    // decoded, and so must be reported. faux.jpg below has no signature of a picture at all and is
    // expected to be passed over in silence.
    writeBytes(dir / "cass\xc3\xa9.png", png.substr(0, 8) + std::string(64, 'x'));
    // A link whose target does not exist: the name is in the folder, but opening it fails.
    fs::create_symlink("introuvable.jpg", dir / "disparu.jpg");
    // Names a UTF-8 XML document cannot hold.
    writeBytes(dir / "bip\x07.png", png);
    // E9 is é in Latin-1; followed by "t" it does not form a UTF-8 character.
    writeBytes(dir / "latin1 \xe9t\xe9.png", png);
    writeBytes(dir / "notes.txt", "pas une image\n");
    writeBytes(dir / "faux.jpg", "pas une image non plus\n");
    // A folder whose name looks like a picture's. Without --recursive what it holds must not be
    // listed.
    fs::create_directory(dir / "sous-dossier.png");
    writeBytes(dir / "sous-dossier.png" / "dedans.png", png);
    // Taken once everything is in place, so that the comparison at the end shows exactly what the
    // run added.
    const std::vector<std::string> before = filesIn(dir);

    const Result run = runMaker({dir.string()}, base);

    // Written, with the bad files named (escaped), and only them.
    EXPECT_EQ(run.code, 1) << run.err;
    // A name in valid UTF-8 is shown as it is, while the two further down appear escaped, with a
    // backslash, an x and two hex digits as text, which is what shown makes of a control character
    // or of a name that is not UTF-8.
    EXPECT_NE(run.err.find("cass\xc3\xa9.png"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("disparu.jpg"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("bip\\x07.png"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("latin1 \\xe9t\\xe9.png"), std::string::npos) << run.err;
    // Two files that are no pictures, one inside a subfolder and one good picture: a message about
    // any of them would be noise.
    for (const char* quiet : {"notes.txt", "faux.jpg", "dedans", "Plage"})
        EXPECT_EQ(run.err.find(quiet), std::string::npos) << quiet << " in: " << run.err;

    Catalogue catalogue;
    ASSERT_TRUE(readBack(dir, catalogue));
    // An ASSERT, because the loop below indexes the catalogue with the positions of `pictures`.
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
    expectedPaths.reserve(pictures.size());
    for (const Picture& p : pictures)
        expectedPaths.push_back(p.file);
    // One of these names holds a tab and a CR LF. An XML parser turns a raw CR LF into a single
    // LF, so the name comes back intact only if the maker wrote the carriage return as a character
    // reference.
    EXPECT_EQ(imagePaths(dir / "photos.xml"), expectedPaths);

    // Nothing else was left in the folder, and others may read the catalogue.
    std::vector<std::string> after = before;
    after.push_back("photos.xml");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(filesIn(dir), after);
    // Exactly 0644. The maker writes through a temporary file, and such files are commonly created
    // with 0600, which would shut other users out if it were kept. The mask leaves out the
    // set-user-ID and similar bits.
    EXPECT_EQ(fs::status(dir / "photos.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// Pictures that wxWidgets has no encoder for are made by outside tools, so cjxl and Python have to
// be installed: without them the test fails at the command and is not skipped.
TEST_F(Folder, ListsJpegXlAndRawPhotosWithTheirDates)
{
    // A dated JPEG recompressed by cjxl, which keeps its Exif in a box; a
    // DNG as a camera writes it; a JPEG XL cut in half.
    writeBytes(base / "taken.jpg", jpegTakenAt(40, 30, "2022:03:04 05:06:07"));
    writeBytes(base / "src.png", picture(wxBITMAP_TYPE_PNG, 40, 30));
    // One command line for both files. The && keeps the second tool from running after a failure
    // of the first, so a status of 0 vouches for both. The single quotes are needed for the spaces
    // in the folder's name.
    const std::string make =
        "cjxl '" + (base / "taken.jpg").string() + "' '" + (dir / "jardin.jxl").string() +
        "' >/dev/null 2>&1 && /usr/bin/python3 " PHOTOVIEWER_SOURCE_DIR "/tests/make-dng.py '" +
        (base / "src.png").string() + "' '" + (dir / "atelier.dng").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string jxl = readText(dir / "jardin.jxl");
    // The first half still starts like a JPEG XL file, so it is taken for one and then fails in
    // the decoder.
    writeBytes(dir / "casse.jxl", jxl.substr(0, jxl.size() / 2));

    const Result run = runMaker({dir.string()}, base);
    // 1 means that the catalogue was written but something had to be reported; compare 3, where
    // nothing is written.
    EXPECT_EQ(run.code, 1) << run.err;
    // The damaged file named once, with the reader's report alone.
    EXPECT_NE(run.err.find("casse.jxl"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("JPEG XL: "), std::string::npos) << run.err;
    // The library's own diagnostics would name its source files; none of them may reach the user.
    EXPECT_EQ(run.err.find("lib/jxl"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    Catalogue catalogue;
    ASSERT_TRUE(readBack(dir, catalogue));
    // The damaged file has no row. The other two come in name order, atelier before jardin,
    // although they were created the other way round.
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(catalogue[0]->nom, "atelier");
    EXPECT_EQ(catalogue[0]->date, "2024-05-17 10:11:12");
    EXPECT_EQ(catalogue[0]->image.GetSize(), wxSize(40, 30));
    EXPECT_EQ(catalogue[1]->nom, "jardin");
    // The date went from the JPEG through cjxl into the box and back: 2022:03:04 05:06:07 in Exif
    // form, dashes in the catalogue.
    EXPECT_EQ(catalogue[1]->date, "2022-03-04 05:06:07");
    EXPECT_EQ(catalogue[1]->image.GetSize(), wxSize(40, 30));
}

// Runs a shell command quietly; true when it succeeds.
bool shell(const std::string& command)
{
    // The redirection is added at the end, so in a chain it would cover the last command alone;
    // the callers pass single commands. Both streams are dropped, so a failure shows in the test
    // as the command's text and nothing more.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Three files come from the dated JPEG and two from a PNG without a date, so the test tells a date
// that was read from one that was made up or carried over. The encoders have to be installed for
// it to pass.
TEST_F(Folder, ListsHeifAvifAndWebpPicturesDatedFromTheirExif)
{
    // Made as phones and sites make them, from a dated photo: the encoders
    // carry its Exif over into their own containers.
    const std::string noon = "2024:07:14 12:05:30";
    writeBytes(base / "taken.jpg", jpegTakenAt(64, 48, noon));
    writeBytes(base / "plain.png", picture(wxBITMAP_TYPE_PNG, 40, 30));
    // Puts a path in single quotes for the shell, which the spaces in `dir` require. A path that
    // itself holds a single quote would end the quoting early.
    const auto at = [](const fs::path& p) { return "'" + p.string() + "'"; };
    const std::string jpg = at(base / "taken.jpg"), png = at(base / "plain.png");
    ASSERT_TRUE(shell("heif-enc -q 80 -p preset=ultrafast " + jpg + " -o " + at(dir / "a-phone.heic")));
    ASSERT_TRUE(shell("avifenc -s 9 " + jpg + " " + at(dir / "b-photo.avif")));
    // cwebp drops metadata unless told otherwise, so without -metadata exif this picture would be
    // undated and the date expected below would fail.
    ASSERT_TRUE(shell("cwebp -quiet -metadata exif " + jpg + " -o " + at(dir / "c-site.webp")));
    ASSERT_TRUE(shell("cwebp -quiet -lossless " + png + " -o " + at(dir / "d-undated.webp")));
    ASSERT_TRUE(shell("heif-enc -q 80 -p preset=ultrafast " + png + " -o " + at(dir / "e-undated.heic")));
    const std::string heic = readText(dir / "a-phone.heic");
    // Half the file: the box that marks the format is at the start and survives, the picture data
    // does not.
    writeBytes(dir / "f-cut.heic", heic.substr(0, heic.size() / 2));

    const Result run = runMaker({dir.string()}, base);
    EXPECT_EQ(run.code, 1) << run.err;
    // The damaged one is named once, with libheif's reason behind the format's name.
    EXPECT_NE(run.err.find("f-cut.heic"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("HEIF: "), std::string::npos) << run.err;
    // A single line in all, so the damaged file is not reported twice and the five good ones not
    // at all.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

    Catalogue catalogue;
    ASSERT_TRUE(readBack(dir, catalogue));
    // The letters that start the names fix the order of the rows. The first three have the size of
    // the JPEG, 64 by 48, the last two that of the PNG, 40 by 30.
    const struct
    {
        const char* nom;
        const char* date;
        int width, height;
    } expected[] = {{"a-phone", "2024-07-14 12:05:30", 64, 48},
                    {"b-photo", "2024-07-14 12:05:30", 64, 48},
                    {"c-site", "2024-07-14 12:05:30", 64, 48},
                    {"d-undated", "", 40, 30},
                    {"e-undated", "", 40, 30}};
    // Checked before the loop, which uses the catalogue's size as its bound and would read past
    // the end of `expected` if there were more rows.
    ASSERT_EQ(catalogue.size(), std::size(expected));
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(expected[i].nom);
        EXPECT_EQ(catalogue[i]->nom.ToStdString(wxConvUTF8), expected[i].nom);
        EXPECT_EQ(catalogue[i]->date.ToStdString(wxConvUTF8), expected[i].date);
        ASSERT_TRUE(catalogue[i]->image.IsOk());
        EXPECT_EQ(catalogue[i]->image.GetSize(), wxSize(expected[i].width, expected[i].height));
    }
}

// Runs the maker twice over the same hand-written catalogue: the first run must refuse and leave
// it alone, the second must replace it and keep a copy.
TEST_F(Folder, ReplacesAnExistingCatalogueOnlyWithForce)
{
    writeBytes(dir / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    const std::string mine = "<photos><photo><nom>le mien</nom></photo></photos>\n";
    writeBytes(dir / "photos.xml", mine);

    const Result kept = runMaker({dir.string()}, base);
    // 3 means that nothing was written. The message has to name the option that would allow it,
    // and the folder must be left without a backup or a temporary file.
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

// Runs a table of command lines against one tree and compares the status, the start of standard
// output and whether anything was said on standard error.
TEST_F(Folder, CommandLine)
{
    writeBytes(dir / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    // A folder whose name begins with a dash lies in `base`, the working directory of the runs, so
    // that it can be given as the bare word -dossier.
    fs::create_directory(base / "-dossier");
    writeBytes(base / "-dossier" / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    const std::string folder = dir.string();
    struct Case
    {
        // The arguments without the program's name, which runMaker puts in front.
        std::vector<std::string> args;
        int code;
        std::string out;   // expected at the start of the standard output
    };
    // Status 2 is for a command line that makes no sense: no folder, unknown options, two folders.
    // Status 3 is for a sensible one whose folder cannot be used, because it does not exist or is
    // a file. The last row shows that -- ends the options, so -dossier is taken as a folder.
    const Case cases[] = {
        {{}, 2, ""},
        {{"--frobnicate", folder}, 2, ""},
        {{"-x", folder}, 2, ""},
        {{folder, folder}, 2, ""},
        {{"--help"}, 0, "Utilisation : photoviewer-catalogue [--force] DOSSIER\n"},
        {{"--version"}, 0, "photoviewer-catalogue " PHOTOVIEWER_VERSION "\n"},
        {{(base / "absent").string()}, 3, ""},
        {{(dir / "un.png").string()}, 3, ""},
        {{"--", "-dossier"}, 0, "-dossier/photos.xml : 1 photo\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " [" + a + "]";
        SCOPED_TRACE(line);
        const Result r = runMaker(c.args, base);
        EXPECT_EQ(r.code, c.code) << r.err;
        // Compares as many characters as the row gives. An empty `out` therefore matches whatever
        // was printed, and the failing rows leave standard output unchecked.
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        // Success is silent on standard error and failure is not, so a script can rely on either
        // sign.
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
    // The -- row did its work: its folder is the one place where a catalogue was written.
    EXPECT_TRUE(fs::exists(base / "-dossier" / "photos.xml"));
}

// Follows one catalogue through two updates. The first must add three photos without touching a
// byte of the old text, although that text is in Latin-1 and names its files loosely; the second
// has nothing to add and must write nothing.
TEST_F(Folder, UpdateKeepsEveryByteOfTheCatalogueAndAddsTheNewPictures)
{
    wxLogNull quiet;   // the viewer's reader reports the gone photo's picture
    // Written by hand in Latin-1, with comments, a Windows path, a path on
    // its own line in capitals, and a photo whose file is gone.
    const std::string old =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<!-- mes vacances -->\n"
        "<photos>\n"
        "    <!-- la plage -->\n"
        "    <photo>\n"
        "        <nom>Plage \xe0 midi</nom>\n"
        "        <img>Vacances\\PLAGE.PNG</img>\n"
        "        <lieu>S\xe8te &amp; Agde</lieu>\n"
        "        <date>\xe9t\xe9 2023</date>\n"
        "        <theme>mer</theme>\n"
        "    </photo>\n"
        "    <photo>\n"
        "        <nom>Perdue</nom>\n"
        "        <img>perdue.jpg</img>\n"
        "        <lieu><![CDATA[  ]]></lieu>\n"
        "    </photo>\n"
        "    <photo>\n"
        "        <nom>Port</nom>\n"
        "        <img>\n            PORT.PNG\n        </img>\n"
        "    </photo>\n"
        "</photos>\n"
        "<!-- fin -->\n";
    // The catalogue says Vacances\PLAGE.PNG and the disk vacances/plage.png: the backslash and the
    // case both have to be bridged for the picture to count as known.
    fs::create_directory(dir / "vacances");
    writeBytes(dir / "vacances" / "plage.png", picture(wxBITMAP_TYPE_PNG, 2, 1));
    writeBytes(dir / "port.png", picture(wxBITMAP_TYPE_PNG, 3, 1));
    writeBytes(dir / "photos.xml", old);
    // Read before the update, as the reference for comparing the old photos field by field
    // afterwards.
    Catalogue before;
    ASSERT_TRUE(readBack(dir, before));
    // New: outside Latin-1 (the euro sign), a dated JPEG, and a name that
    // needs markup; one of the files named already, seen under another name.
    writeBytes(dir / "\xc3\x89t\xc3\xa9 \xe2\x82\xac.png", picture(wxBITMAP_TYPE_PNG, 5, 1));
    // Taken at 21:05, a date which the new row must carry; the two PNG files around it must get an
    // empty one.
    writeBytes(dir / "coucher.jpg", jpegTakenAt(6, 1, "2023:08:14 21:05:00"));
    writeBytes(dir / "a&b.png", picture(wxBITMAP_TYPE_PNG, 7, 1));
    // A second name for the same inode. It must not be added as a new photo, which is why the run
    // reports three new ones although four names were created.
    fs::create_hard_link(dir / "port.png", dir / "port-bis.png");

    const Result run = runMaker({"--update", dir.string()}, base);

    // Written; the gone photo named, and kept.
    EXPECT_EQ(run.code, 1) << run.err;
    // The literal is cut before the last e because a hex escape takes in as many hex digits as
    // follow: \xa9e would be read as one number. The same cut appears wherever an escaped é is
    // followed by a letter from a to f.
    EXPECT_NE(run.err.find("photos.xml: photo 2 (\xc2\xab Perdue \xc2\xbb) : aucun fichier ne s'appelle \xc2\xab "
                           "perdue.jpg \xc2\xbb ; la photo est gard\xc3\xa9" "e\n"),
              std::string::npos)
        << run.err;
    // And, the pictures of the subfolder being left out, a hint.
    EXPECT_NE(run.err.find("/vacances: contient aussi des images ; --recursive les liste\n"),
              std::string::npos)
        << run.err;
    // One line for the lost photo and one for the subfolder, and nothing about the files that were
    // found under another spelling.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_NE(run.out.find("3 nouvelles photos, 6 en tout"), std::string::npos) << run.out;

    // Every old byte where it was: the new photos go before the closing tag.
    const std::string now = readText(dir / "photos.xml");
    // The offset where the new photos must go. With an old text of 100 bytes, the tag at 80 and a
    // new text of 130 bytes, the first 80 bytes and the last 20 must be unchanged and the 30
    // between them are the addition.
    const std::size_t close = old.find("</photos>");
    // The lengths are unsigned, so a shorter new text would make the subtractions below wrap
    // around; the ASSERT ends the test before that.
    ASSERT_GT(now.size(), old.size());
    EXPECT_EQ(now.substr(0, close), old.substr(0, close));
    EXPECT_EQ(now.substr(now.size() - (old.size() - close)), old.substr(close));
    const std::string added = now.substr(close, now.size() - old.size());
    // The addition copies the indentation of the old photos, four and eight spaces, and their
    // encoding: É becomes the single byte C9, while the euro sign, which Latin-1 lacks, becomes
    // &#8364;. The rows are in byte order of the names on disk, where É starts with C3 and so
    // comes last.
    EXPECT_EQ(added,
              "    <photo>\n"
              "        <nom>a&amp;b</nom>\n"
              "        <img>a&amp;b.png</img>\n"
              "        <lieu/>\n"
              "        <date/>\n"
              "        <theme/>\n"
              "    </photo>\n"
              "    <photo>\n"
              "        <nom>coucher</nom>\n"
              "        <img>coucher.jpg</img>\n"
              "        <lieu/>\n"
              "        <date>2023-08-14 21:05:00</date>\n"
              "        <theme/>\n"
              "    </photo>\n"
              "    <photo>\n"
              "        <nom>\xc9t\xe9 &#8364;</nom>\n"
              "        <img>\xc9t\xe9 &#8364;.png</img>\n"
              "        <lieu/>\n"
              "        <date/>\n"
              "        <theme/>\n"
              "    </photo>\n");
    // The text from before the update is kept whole as photos.xml~.
    EXPECT_EQ(readText(dir / "photos.xml~"), old);

    // The viewer reads the old photos as before and the new ones after them.
    Catalogue after;
    ASSERT_TRUE(readBack(dir, after));
    ASSERT_EQ(after.size(), 6u);
    // Covers the three old photos. For the lost one the comparison shows that it has no picture
    // before or after.
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i]->nom, before[i]->nom);
        EXPECT_EQ(after[i]->lieu, before[i]->lieu);
        EXPECT_EQ(after[i]->date, before[i]->date);
        EXPECT_EQ(after[i]->theme, before[i]->theme);
        EXPECT_EQ(after[i]->image.IsOk(), before[i]->image.IsOk());
    }
    // The byte E8 was read as è and &amp; as &, so inserting text did not upset the declared
    // encoding.
    EXPECT_EQ(after[0]->lieu, wxString(L"S\u00e8te & Agde"));
    EXPECT_EQ(after[0]->image.GetSize(), wxSize(2, 1));
    EXPECT_EQ(after[2]->image.GetSize(), wxSize(3, 1));
    const struct
    {
        const wchar_t* nom;
        const wchar_t* date;
        int width;
    } expected[] = {{L"a&b", L"", 7}, {L"coucher", L"2023-08-14 21:05:00", 6},
                    {L"\u00c9t\u00e9 \u20ac", L"", 5}};
    for (std::size_t i = 0; i < 3; ++i) {
        // The new photos start at index 3, behind the three old ones.
        const Photo& p = *after[3 + i];
        EXPECT_EQ(p.nom, wxString(expected[i].nom));
        EXPECT_EQ(p.date, wxString(expected[i].date));
        // The empty elements written for place and theme matter here: the viewer lets a photo that
        // leaves out a field take it from the photo before, so without them "mer" or a place could
        // carry over.
        EXPECT_TRUE(p.lieu.empty() && p.theme.empty()) << i;
        ASSERT_TRUE(p.image.IsOk()) << i;
        EXPECT_EQ(p.image.GetWidth(), expected[i].width);
    }

    // Nothing new: the catalogue is not written again.
    fs::remove(dir / "photos.xml~");
    // The backup was deleted just before, so one that reappears would betray a rewrite. The status
    // is still 1, because perdue.jpg is still missing.
    const Result again = runMaker({"-u", dir.string()}, base);
    EXPECT_EQ(again.code, 1) << again.err;
    EXPECT_NE(again.out.find("0 nouvelle photo, 6 en tout"), std::string::npos) << again.out;
    EXPECT_EQ(readText(dir / "photos.xml"), now);
    EXPECT_FALSE(fs::exists(dir / "photos.xml~"));
}

// The same picture is added to catalogues laid out in different ways, and the whole result is
// compared byte for byte, so the new element has to take its line breaks and indentation from its
// surroundings.
TEST_F(Folder, UpdateFollowsTheLayoutOfTheCatalogue)
{
    writeBytes(dir / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    // Named by the catalogues, in a subfolder that is not listed.
    fs::create_directory(dir / "autre");
    // The file has to exist: a catalogue that names a missing one would make the update end with 1
    // instead of 0.
    writeBytes(dir / "autre" / "x.png", picture(wxBITMAP_TYPE_PNG, 1, 1));
    struct Case
    {
        // `what` names the case in failure messages, `old` is the catalogue before the run and
        // `now` the one expected after it.
        const char* what;
        std::string old;
        std::string now;
    };
    // The element without white space, as it is expected in a catalogue that is itself on one
    // line.
    const std::string photo = "<photo><nom>un</nom><img>un.png</img><lieu/><date/><theme/></photo>";
    // With no photo to copy from, as in <photos/>, the expected indentation is two spaces a level,
    // and the empty element is opened into a pair of tags. In the tabbed case the root's closing
    // tag is indented too; the new photo goes before that indentation, so the tag keeps its own
    // line.
    const Case cases[] = {
        {"on one line", "<photos><photo><nom>x</nom><img>autre/x.png</img></photo></photos>",
         "<photos><photo><nom>x</nom><img>autre/x.png</img></photo>" + photo + "</photos>"},
        {"an empty root element", "<?xml version=\"1.0\"?>\n<photos/>\n",
         "<?xml version=\"1.0\"?>\n<photos>\n  <photo>\n    <nom>un</nom>\n    <img>un.png</img>\n"
         "    <lieu/>\n    <date/>\n    <theme/>\n  </photo>\n</photos>\n"},
        {"tabs and Windows line ends, indented root",
         "<photos>\r\n\t<photo>\r\n\t\t<nom>x</nom><img>autre/x.png</img>\r\n\t</photo>\r\n\t</photos>",
         "<photos>\r\n\t<photo>\r\n\t\t<nom>x</nom><img>autre/x.png</img>\r\n\t</photo>\r\n\t<photo>\r\n\t\t<nom>un</nom>"
         "\r\n\t\t<img>un.png</img>\r\n\t\t<lieu/>\r\n\t\t<date/>\r\n\t\t<theme/>\r\n\t</photo>"
         "\r\n\t</photos>"},
        {"a UTF-8 mark", "\xef\xbb\xbf<photos>\n</photos>",
         "\xef\xbb\xbf<photos>\n  <photo>\n    <nom>un</nom>\n    <img>un.png</img>\n    <lieu/>\n"
         "    <date/>\n    <theme/>\n  </photo>\n</photos>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir / "photos.xml", c.old);
        const Result run = runMaker({"--update", dir.string()}, base);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(readText(dir / "photos.xml"), c.now);
        // From the second case on, a photos.xml~ from the case before is already there; it must
        // still end up holding the text of this case.
        EXPECT_EQ(readText(dir / "photos.xml~"), c.old);
        Catalogue catalogue;
        ASSERT_TRUE(readBack(dir, catalogue));
        ASSERT_FALSE(catalogue.empty());
        // New photos are added at the end, so the last one is the picture of this test whether or
        // not the catalogue had others.
        EXPECT_EQ(catalogue.back()->nom, "un");
    }

    // In UTF-16 the new photo is written in UTF-16 too.
    const std::u16string utf16 = u"\ufeff<?xml version=\"1.0\" encoding=\"UTF-16\"?><photos></photos>";
    // Written out by hand as little-endian, low byte first: the mark U+FEFF gives FF FE and "<"
    // gives 3C 00. The mark at the start is what tells a reader the byte order.
    std::string bytes;
    for (char16_t c : utf16)
        bytes += {static_cast<char>(c & 0xff), static_cast<char>(c >> 8)};
    writeBytes(dir / "photos.xml", bytes);
    const Result run = runMaker({"--update", dir.string()}, base);
    EXPECT_EQ(run.code, 0) << run.err;
    Catalogue catalogue;
    // Checked through the viewer's reader and not byte for byte: a photo inserted in one-byte
    // characters would spoil the document and fail here.
    ASSERT_TRUE(readBack(dir, catalogue));
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue[0]->nom, "un");
    EXPECT_EQ(catalogue[0]->image.GetSize(), wxSize(3, 2));
}

// The catalogue must be judged before any picture is read, and a refusal must leave both the file
// and the folder as they were.
TEST_F(Folder, UpdateLeavesACatalogueTheViewerCannotReadAlone)
{
    // A damaged picture: were it decoded, its decoder would say so.
    writeBytes(dir / "abime.jpg", picture(wxBITMAP_TYPE_JPEG, 40, 40).substr(0, 300));
    // Text that does not parse, text with no element at all, and a well-formed document with the
    // wrong root. For the first two the reason is the parser's own message, for the third the root
    // that was expected.
    const struct
    {
        const char* document;
        const char* reason;
    } cases[] = {
        {"<photos><photo><nom>x</nom></photos>", "XML parsing error: 'mismatched tag' at line 1"},
        {"", "XML parsing error: 'no element found' at line 1"},
        {"<albums><photo><nom>x</nom></photo></albums>", "<photos>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        writeBytes(dir / "photos.xml", c.document);
        const Result run = runMaker({"--update", dir.string()}, base);
        EXPECT_EQ(run.code, 3);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // Silence about the damaged picture is the evidence that no picture was decoded before the
        // refusal.
        EXPECT_EQ(run.err.find("abime"), std::string::npos) << run.err;
        EXPECT_EQ(readText(dir / "photos.xml"), c.document);
        // No photos.xml~ and no temporary file: the refusal came before anything was created.
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"abime.jpg", "photos.xml"}));
    }
}

// A FIFO would block the reading, /dev/zero would never end: --update
// opens neither and leaves both as they are.
TEST_F(Folder, UpdateLeavesACatalogueThatIsNotARegularFileAloneAtOnce)
{
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        const fs::path catalogue = dir / "photos.xml";
        fs::remove(catalogue);
        if (fifo)
            ASSERT_EQ(mkfifo(catalogue.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", catalogue);
        // runMaker waits without a time limit, so a maker that opened either file for reading
        // would hang the test here instead of failing an expectation.
        const Result run = runMaker({"--update", dir.string()}, base);
        EXPECT_EQ(run.code, 3);
        EXPECT_NE(run.err.find("n'est pas un fichier ordinaire ; il est laiss\xc3\xa9 tel quel"), std::string::npos)
            << run.err;
        // symlink_status looks at the entry itself. Plain status would follow the link and report
        // the device behind it, so a link replaced by something else could go unseen.
        const fs::file_status status = fs::symlink_status(catalogue);
        EXPECT_TRUE(fifo ? fs::is_fifo(status) : fs::is_symlink(status));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "photos.xml~")));
        fs::remove(catalogue);
    }
}

// Lists one tree three times: flat, recursively, and recursively as an update after a new
// subfolder has appeared.
TEST_F(Folder, RecursiveListsTheSubfoldersWhereTheirNamesSort)
{
    // The rows are in the order expected. A folder sorts by its own name among its siblings, not
    // by the full path: b comes before b-x.png, although "-" (2D) is below "/" (2F) and b-x.png
    // would come first in a sort of whole paths. For the same reason b/d comes before b/d.x, as
    // "." is 2E.
    const struct
    {
        const char* path;
        const char* nom;
        int width;
    } tree[] = {
        {"B/f.png", "f", 2},       {"a.png", "a", 3},           {"b/c.png", "c", 4},
        {"b/d/e.png", "e", 5},     {"b/d.x/g.png", "g", 6},     {"b-x.png", "b-x", 7},
        {"b0.png", "b0", 8},
    };
    for (const auto& t : tree) {
        fs::create_directories((dir / t.path).parent_path());
        writeBytes(dir / t.path, picture(wxBITMAP_TYPE_PNG, t.width, 1));
    }
    // A folder without pictures: it must give neither a row nor a message, in the flat run or in
    // the recursive one.
    fs::create_directory(dir / "vide");
    fs::create_directory_symlink(dir / "b", dir / "lien");   // not followed

    const Result flat = runMaker({dir.string()}, base);
    EXPECT_EQ(flat.code, 0) << flat.err;
    EXPECT_EQ(imagePaths(dir / "photos.xml"),
              (std::vector<std::string>{"a.png", "b-x.png", "b0.png"}));
    // The hint names a subfolder that holds pictures, and how to list them.
    EXPECT_NE(flat.err.find("/B: contient aussi des images (ainsi que 1 autre sous-dossier) ; --recursive"),
              std::string::npos)
        << flat.err;

    // --force is needed because the flat run has just written a catalogue.
    const Result deep = runMaker({"--recursive", "--force", dir.string()}, base);
    EXPECT_EQ(deep.code, 0) << deep.err;
    // The link's folder is listed once, under its own name.
    EXPECT_EQ(deep.err, "photoviewer-catalogue: " + (dir / "lien").string() +
                            ": un lien vers le dossier list\xc3\xa9 sous b ; ignor\xc3\xa9\n");
    std::vector<std::string> paths;
    for (const auto& t : tree)
        paths.push_back(t.path);
    EXPECT_EQ(imagePaths(dir / "photos.xml"), paths);
    Catalogue catalogue;
    ASSERT_TRUE(readBack(dir, catalogue));
    ASSERT_EQ(catalogue.size(), std::size(tree));
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        EXPECT_EQ(catalogue[i]->nom, tree[i].nom);
        ASSERT_TRUE(catalogue[i]->image.IsOk()) << tree[i].path;
        EXPECT_EQ(catalogue[i]->image.GetWidth(), tree[i].width);
    }

    // --update finds the pictures of a new subfolder.
    fs::create_directory(dir / "z");
    writeBytes(dir / "z" / "neuve.png", picture(wxBITMAP_TYPE_PNG, 9, 1));
    // An update appends what it finds. z also sorts last, so the expected list is the old one with
    // a single path added.
    const Result more = runMaker({"-u", "-r", dir.string()}, base);
    EXPECT_EQ(more.code, 0) << more.err;
    paths.push_back("z/neuve.png");
    EXPECT_EQ(imagePaths(dir / "photos.xml"), paths);
}

// Puts hidden files, hidden folders, a link out of the tree, two link loops and a link to a file
// in one tree, and expects three pictures and five messages.
TEST_F(Folder, RecursiveSkipsHiddenEntriesAndFollowsFolderLinksOnce)
{
    const std::string png = picture(wxBITMAP_TYPE_PNG, 2, 1);
    fs::create_directories(dir / ".thumbnails" / "normal");
    writeBytes(dir / ".thumbnails" / "normal" / "vignette.png", png);
    writeBytes(dir / ".dotfile.png", png);
    // A hidden folder below the top level, to show that the rule holds at any depth the walk
    // reaches.
    fs::create_directories(dir / "album" / ".cache");
    writeBytes(dir / "album" / ".cache" / "x.png", png);
    writeBytes(dir / "album" / "plage.png", png);
    // A folder outside the tree, reached by a link: listed, under the link.
    fs::create_directory(base / "ailleurs");
    writeBytes(base / "ailleurs" / "port.png", png);
    fs::create_directory_symlink(base / "ailleurs", dir / "port");
    // Loops: a link to the tree's top, one to its parent folder.
    fs::create_directory_symlink("..", dir / "album" / "boucle");
    fs::create_directory_symlink(".", dir / "ici");
    // A link to a file is a file.
    fs::create_symlink("album/plage.png", dir / "raccourci.png");

    const Result run = runMaker({"-r", dir.string()}, base);
    EXPECT_EQ(run.code, 0) << run.err;
    // The picture in album is listed twice, once as itself and once through raccourci.png, because
    // a link to a file counts as a file of its own here. The folder outside the tree takes the
    // name of the link, port.
    EXPECT_EQ(imagePaths(dir / "photos.xml"),
              (std::vector<std::string>{"album/plage.png", "port/port.png", "raccourci.png"}));
    // The start that the five messages share: the program's name, then the path of the entry
    // concerned.
    const std::string said = "photoviewer-catalogue: " + dir.string() + "/";
    for (const std::string& line :
         {said + ".dotfile.png: cach\xc3\xa9 ; ignor\xc3\xa9\n", said + ".thumbnails: cach\xc3\xa9 ; ignor\xc3\xa9\n",
          said + "album/.cache: cach\xc3\xa9 ; ignor\xc3\xa9\n",
          said + "album/boucle: un lien vers le dossier du catalogue ; ignor\xc3\xa9\n",
          said + "ici: un lien vers le dossier du catalogue ; ignor\xc3\xa9\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << " not in:\n" << run.err;
    // With the five lines found above, a count of five leaves no room for another. In particular
    // .thumbnails is named but the folder inside it is not, since the walk stops there.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 5) << run.err;

    // Without --recursive, a hidden folder is not hinted at.
    const Result flat = runMaker({"-f", dir.string()}, base);
    EXPECT_EQ(flat.err.find(".thumbnails"), std::string::npos) << flat.err;
    // The hint about album shows that the flat run did look for subfolders, so its silence about
    // .thumbnails is a choice and not an omission.
    EXPECT_NE(flat.err.find("/album: contient aussi des images"), std::string::npos) << flat.err;
}

// The path under which a folder is listed has to last: if photos were listed through a link,
// deleting the link would lose them although the files are still there.
TEST_F(Folder, RecursiveListsAFolderUnderItsOwnPathAndUnderALinkOnlyWhenNoOtherWayIn)
{
    const std::string png = picture(wxBITMAP_TYPE_PNG, 2, 1);
    for (const char* path : {"2023/a.png", "2024/c.png", ".cache/d.png"}) {
        fs::create_directories((dir / path).parent_path());
        writeBytes(dir / path, png);
    }
    // Met before the folder it reaches, which lies in the tree: skipped.
    fs::create_directory_symlink("../2024", dir / "2023" / "link2024");
    // The only way into a hidden folder: followed.
    fs::create_directory_symlink(".cache", dir / "cache");

    const Result run = runMaker({"-r", dir.string()}, base);
    EXPECT_EQ(run.code, 0) << run.err;
    // 2024/c.png is under its own folder, although 2023 sorts first and its link was met earlier.
    // The hidden .cache is not reachable as itself, so its picture goes under the link's name.
    const std::vector<std::string> listed = {"2023/a.png", "2024/c.png", "cache/d.png"};
    EXPECT_EQ(imagePaths(dir / "photos.xml"), listed);
    EXPECT_NE(run.err.find(dir.string() + "/2023/link2024: un lien vers le dossier list\xc3\xa9 sous 2024 ; ignor\xc3\xa9\n"),
              std::string::npos)
        << run.err;

    // The link gone, no photo is lost.
    fs::remove(dir / "2023" / "link2024");
    // Had the picture been listed as 2023/link2024/c.png, that path would now be missing: the
    // update would end with 1 and add the file a second time under 2024.
    const Result again = runMaker({"-u", "-r", dir.string()}, base);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(imagePaths(dir / "photos.xml"), listed);
}

// The files of the folder that hold `text`.
std::vector<std::string> holding(const fs::path& folder, const std::string& text)
{
    // Used to follow a typed text from file to file: the result says which catalogues and backups
    // still hold it, in name order.
    std::vector<std::string> found;
    for (const std::string& name : filesIn(folder))
        if (readText(folder / name).find(text) != std::string::npos)
            found.push_back(name);
    return found;
}

// Puts the maker through a series of --force and --update runs with texts typed in between, and
// after each step asks whether those texts can still be found, in a file the user knows about.
TEST_F(Folder, NoRunLosesAText)
{
    // Places typed by hand, in the catalogue first, then in the one the
    // maker wrote.
    writeBytes(dir / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    writeBytes(dir / "photos.xml",
               "<photos><photo><nom>un</nom><img>un.png</img><lieu>S\xc3\xa8te</lieu></photo>"
               "</photos>\n");
    // Adds the folder to the options and expects success; the runs in this test have no reason to
    // report a problem.
    const auto run = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all = args;
        all.push_back(dir.string());
        Result r = runMaker(all, base);
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    };
    // Every file the maker named on standard error exists.
    std::string said;
    // Collects what the runs said, because a backup may be named in one run and asked about
    // several runs later. The result passes through, so the call can be wrapped around a run.
    const auto saidOf = [&](const Result& r) {
        said += r.err;
        return r;
    };
    // A text counts as kept when it is in photos.xml, in photos.xml~, or in a file whose full path
    // some message has given. A copy under a name that was never mentioned would be there but of
    // no help, and is reported as a failure.
    const auto kept = [&](const std::string& text) {
        const std::vector<std::string> files = holding(dir, text);
        EXPECT_FALSE(files.empty()) << text;
        for (const std::string& f : files)
            if (f == "photos.xml" || f == "photos.xml~" ||
                said.find((dir / f).string()) != std::string::npos)
                return true;
        ADD_FAILURE() << text << " only in files the maker did not name: " << files.size();
        return false;
    };

    // The rebuilt catalogue has no place in it, so from here on the hand-written text is in
    // photos.xml~.
    saidOf(run({"--force"}));
    EXPECT_TRUE(kept("S\xc3\xa8te"));
    const std::vector<std::string> once = filesIn(dir);
    // Nothing changed: nothing written, no copy more.
    const Result same = saidOf(run({"--force"}));
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(filesIn(dir), once);
    EXPECT_TRUE(kept("S\xc3\xa8te"));

    // A new picture: the rebuilt catalogue differs, and the hand-written
    // one, in photos.xml~ until now, goes to a numbered backup, said.
    writeBytes(dir / "deux.png", picture(wxBITMAP_TYPE_PNG, 4, 2));
    const Result second = saidOf(run({"--force"}));
    EXPECT_EQ(second.err, "photoviewer-catalogue: " + (dir / "photos.xml~").string() +
                              ": l'ancien catalogue qu'il contenait est gard\xc3\xa9 sous " +
                              (dir / "photos.xml.~1~").string() + "\n");
    // The text is in the numbered copy and nowhere else: photos.xml~ now holds the first rebuilt
    // catalogue.
    EXPECT_EQ(holding(dir, "S\xc3\xa8te"), (std::vector<std::string>{"photos.xml.~1~"}));

    // A place typed in the maker's catalogue, then --update, then --force.
    std::string mine = readText(dir / "photos.xml");
    // The first empty place belongs to deux, the first row by name. The 7 given to replace is the
    // length of <lieu/>.
    const std::size_t lieu = mine.find("<lieu/>");
    ASSERT_NE(lieu, std::string::npos);
    mine.replace(lieu, 7, "<lieu>Agde</lieu>");
    writeBytes(dir / "photos.xml", mine);
    writeBytes(dir / "trois.png", picture(wxBITMAP_TYPE_PNG, 5, 2));
    saidOf(run({"--update"}));
    EXPECT_TRUE(kept("Agde"));
    // --update kept the edited text in the catalogue itself; this --force drops it from there, so
    // it now depends on the backups.
    saidOf(run({"--force"}));
    EXPECT_TRUE(kept("Agde"));
    EXPECT_TRUE(kept("S\xc3\xa8te"));
    // Confirms that --force really rebuilt from the files: otherwise the checks above would pass
    // without a backup being needed.
    EXPECT_EQ(readText(dir / "photos.xml").find("Agde"), std::string::npos);

    // And again: each catalogue is kept once.
    const std::vector<std::string> before = filesIn(dir);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(saidOf(run({"--force"})).err, "");
    EXPECT_EQ(filesIn(dir), before);
    // A set refuses a content it already holds, so `second` turns false when two of the files are
    // identical.
    std::set<std::string> contents;
    for (const std::string& f : before) {
        // rfind from position 0 can match at the very start alone, so this picks the names that
        // begin with photos.xml, backups included.
        if (f.rfind("photos.xml", 0) == 0) {
            EXPECT_TRUE(contents.insert(readText(dir / f)).second) << f << " repeats another copy";
        }
    }
}

// An update must not add a picture the user already has in the catalogue under another spelling,
// nor one the user took out by commenting its photo. Of the five pictures on disk, neuve.png is
// the one that is new.
TEST_F(Folder, UpdateKnowsThePicturesNamedAsTheViewerFindsThemAndTheOnesCommentedOut)
{
    wxLogNull quiet;
    const std::string png = picture(wxBITMAP_TYPE_PNG, 2, 1);
    // On disk as a Mac writes names: decomposed; a Windows folder copied.
    writeBytes(dir / "cafe\xcc\x81.png", png);
    fs::create_directory(dir / "Vacances");
    // Three pixels wide where the others have two, so that its size shows which file the viewer
    // picked.
    writeBytes(dir / "Vacances" / "plage.png", picture(wxBITMAP_TYPE_PNG, 3, 1));
    // On disk the accent is a separate character, E then U+0301, while the commented photo has the
    // composed é: the two differences have to be handled together.
    writeBytes(dir / "enleve\xcc\x81""e.png", png);
    writeBytes(dir / "a&b.png", png);
    writeBytes(dir / "neuve.png", png);
    // Two live photos and two commented ones. The second comment spans several lines and writes
    // the name with &amp;, so its text has to be read as markup and not merely searched for a file
    // name.
    const std::string old =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n"
        "  <photo><nom>caf\xc3\xa9</nom><img>caf\xc3\xa9.png</img></photo>\n"
        "  <photo><nom>plage</nom><img>C:\\Users\\Marie\\Vacances\\plage.png</img></photo>\n"
        "  <!-- <photo><nom>enlev\xc3\xa9""e</nom><img>enlev\xc3\xa9""e.png</img></photo> -->\n"
        "  <!--\n  <photo>\n    <nom>a&amp;b</nom>\n    <img>a&amp;b.png</img>\n  </photo>\n  -->\n"
        "</photos>\n";
    writeBytes(dir / "photos.xml", old);

    const Result run = runMaker({"--update", dir.string()}, base);
    EXPECT_EQ(run.code, 0) << run.err;
    // Two photos were there and one is added; the commented ones do not count in the total.
    EXPECT_NE(run.out.find("1 nouvelle photo, 3 en tout"), std::string::npos) << run.out;
    // The old paths stay as they were typed, even those that do not match the name on disk byte
    // for byte.
    EXPECT_EQ(imagePaths(dir / "photos.xml"),
              (std::vector<std::string>{"caf\xc3\xa9.png", "C:\\Users\\Marie\\Vacances\\plage.png",
                                        "neuve.png"}));
    Catalogue catalogue;
    ASSERT_TRUE(readBack(dir, catalogue));
    ASSERT_EQ(catalogue.size(), 3u);
    for (const auto& photo : catalogue)
        EXPECT_TRUE(photo->image.IsOk()) << photo->nom;
    EXPECT_EQ(catalogue[1]->image.GetSize(), wxSize(3, 1));

    // Nothing comes back at the next run.
    const Result again = runMaker({"--update", dir.string()}, base);
    EXPECT_NE(again.out.find("0 nouvelle photo, 3 en tout"), std::string::npos) << again.out;
}

// Two photos name an IMG_0001.png in different Windows folders, and the disk has one such file.
// Since Vacances accounts for two of the files present, the catalogue's folder stands for it, and
// the photo from Noel is missing instead of showing the wrong picture.
TEST_F(Folder, UpdateFindsPathsOfAnotherMachineAsTheViewerDoes)
{
    // Written on Windows; Vacances copied into the catalogue's folder,
    // Noel not: its IMG_0001.png is not this folder's.
    writeBytes(dir / "IMG_0001.png", picture(wxBITMAP_TYPE_PNG, 2, 1));
    writeBytes(dir / "IMG_0002.png", picture(wxBITMAP_TYPE_PNG, 3, 1));
    writeBytes(dir / "IMG_0003.png", picture(wxBITMAP_TYPE_PNG, 4, 1));
    const std::string old =
        "<photos>\n"
        "  <photo><nom>Plage</nom><img>C:\\Users\\x\\Pictures\\Vacances\\IMG_0001.png</img></photo>\n"
        "  <photo><nom>Sapin</nom><img>C:\\Users\\x\\Pictures\\Noel\\IMG_0001.png</img></photo>\n"
        "  <photo><nom>Dune</nom><img>C:\\Users\\x\\Pictures\\Vacances\\IMG_0002.png</img></photo>\n"
        "</photos>\n";
    writeBytes(dir / "photos.xml", old);
    const Result run = runMaker({"--update", dir.string()}, base);
    EXPECT_EQ(run.code, 1) << run.err;
    // The whole of standard error: a single complaint, with the path as the catalogue gives it,
    // and nothing about the two photos that were found.
    EXPECT_EQ(run.err, "photoviewer-catalogue: " + (dir / "photos.xml").string() +
                           ": photo 2 (\xc2\xab Sapin \xc2\xbb) : aucun fichier ne s'appelle \xc2\xab "
                           "C:\\Users\\x\\Pictures\\Noel\\IMG_0001.png \xc2\xbb ; la photo est "
                           "gard\xc3\xa9" "e\n");
    EXPECT_NE(run.out.find("1 nouvelle photo, 4 en tout"), std::string::npos) << run.out;
    // IMG_0003.png is the one file no photo accounts for. IMG_0001.png and IMG_0002.png must not
    // be added again.
    EXPECT_EQ(imagePaths(dir / "photos.xml").back(), "IMG_0003.png");
    Catalogue catalogue;
    ASSERT_TRUE(readBack(dir, catalogue));
    ASSERT_EQ(catalogue.size(), 4u);
    EXPECT_EQ(catalogue[0]->image.GetSize(), wxSize(2, 1));
    // The photo stays in its place without a picture; the widths 2 and 3 around it show that its
    // neighbours got their own files.
    EXPECT_FALSE(catalogue[1]->image.IsOk());
    EXPECT_EQ(catalogue[2]->image.GetSize(), wxSize(3, 1));
}

// With --check the report is the result: it goes to standard output, standard error stays empty
// and the folder is not changed.
TEST_F(Folder, CheckReportsInFrenchWhereTheViewerWouldFail)
{
    writeBytes(dir / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n";
    const std::string file = (dir / "photos.xml").string();
    const struct
    {
        const char* what;
        std::string document;
        std::string report;   // "" : a sound catalogue
        // By default one line and status 1, for a catalogue that would not show as it should. The
        // case with notes alone sets 0 and two lines, as notes do not make the check fail.
        int code = 1;
        long lines = 1;
    } cases[] = {
        {"a bare ampersand",
         head + "  <photo>\n    <nom>Rock & Roll</nom>\n    <img>un.png</img>\n  </photo>\n</photos>\n",
         file + ", ligne 4, colonne 15 : fichier mal form\xc3\xa9 : un \xc2\xab & \xc2\xbb seul"},
        {"Latin-1 under a UTF-8 declaration",
         head + "  <photo>\n    <nom>\xe9t\xe9</nom>\n    <img>un.png</img>\n  </photo>\n</photos>\n",
         file + ", ligne 4, colonne 10 : fichier mal form\xc3\xa9 : des octets qui ne sont pas de "
                "l'UTF-8"},
        {"a missing file",
         head + "  <photo>\n    <nom>un</nom>\n    <img>un.png</img>\n  </photo>\n"
                "  <photo>\n    <nom>\xc3\xa9t\xc3\xa9</nom>\n    <img>perdue.jpg</img>\n"
                "  </photo>\n</photos>\n",
         file + ", ligne 9, colonne 5 : photo 2 (\xc2\xab \xc3\xa9t\xc3\xa9 \xc2\xbb) : aucun "
                "fichier ne s'appelle \xc2\xab perdue.jpg \xc2\xbb\n"},
        {"another root", "<albums><photo><nom>x</nom></photo></albums>",
         file + ", ligne 1, colonne 1 : l'\xc3\xa9l\xc3\xa9ment racine est <albums>, et non <photos>"},
        // Shown whole, but not as written: said, as notes.
        {"a sound catalogue, paths written elsewhere",
         head + "  <photo>\n    <nom>un</nom>\n    <img>C:\\Photos\\UN.PNG</img>\n  </photo>\n"
                "  <photo><nom>deux</nom></photo>\n</photos>\n",
         file + ", ligne 5, colonne 5 : remarque : photo 1 (\xc2\xab un \xc2\xbb) : \xc2\xab "
                "C:\\Photos\\UN.PNG \xc2\xbb ne nomme aucun fichier tel quel : le visualiseur montre "
                "\xc2\xab un.png \xc2\xbb, \xc2\xab C:/Photos \xc2\xbb tenant lieu du dossier du "
                "catalogue\n" +
             file + ", ligne 7, colonne 3 : remarque : photo 2 (\xc2\xab deux \xc2\xbb) : elle "
                    "reprend de la photo pr\xc3\xa9" "c\xc3\xa9" "dente l'image \xc2\xab "
                    "C:\\Photos\\UN.PNG \xc2\xbb, qu'elle ne donne pas\n",
         0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir / "photos.xml", c.document);
        const Result r = runMaker({"--check", dir.string()}, base);
        EXPECT_EQ(r.err, "");
        if (c.report.empty()) {
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.code, c.code);
            // The report has to begin with the expected text. What follows it on the line, such as
            // a further explanation, is left open, and the count of lines below limits the rest.
            EXPECT_EQ(r.out.rfind(c.report, 0), 0u) << r.out;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.lines) << r.out;
        }
        // It writes nothing.
        EXPECT_EQ(readText(dir / "photos.xml"), c.document);
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"photos.xml", "un.png"}));
    }
    // The current folder by default; no catalogue at all.
    fs::remove(dir / "photos.xml");
    // Run inside the folder without naming it, which is why the path in the answer starts with
    // "./". Here a missing catalogue gives 1, not the 3 of a run that was to write one.
    const Result none = runMaker({"--check"}, dir);
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "./photos.xml : fichier introuvable\n");
    // A check writes nothing, so asking it to overwrite is a contradiction and counts as a usage
    // error.
    EXPECT_EQ(runMaker({"--check", "--force", dir.string()}, base).code, 2);
}

// Each slip of a hand-edited catalogue: the line --check gives it, its exit
// status, and what the viewer then shows.
TEST_F(Folder, CheckFindsEachSlipTheViewerWouldShow)
{
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n";
    const std::string png = picture(wxBITMAP_TYPE_PNG, 3, 2);
    // A PNG's signature and header chunk, then nothing a decoder can read.
    const std::string broken = png.substr(0, 33) + std::string(40, 'x');
    const struct
    {
        const char* what;
        // Name and content of the files to create beside the catalogue.
        std::vector<std::pair<std::string, std::string>> files;
        std::string document;
        std::string line;   // the one line expected, after the catalogue's name
        // 1 when the viewer would show something wrong or nothing, 0 for a note about something it
        // works out by itself.
        int code;
        // What the viewer shows of it.
        std::function<void(const Catalogue&)> shows;
    } cases[] = {
        {"a missing file",
         {},
         utf8 + "<photo><nom>a</nom><img>absent.png</img></photo>\n</photos>\n",
         ", ligne 3, colonne 20 : photo 1 (\xc2\xab a \xc2\xbb) : aucun fichier ne s'appelle \xc2\xab "
         "absent.png \xc2\xbb",
         1, [](const Catalogue& c) { EXPECT_FALSE(c[0]->image.IsOk()); }},
        {"a file no decoder claims",
         {{"notes.png", "pas une image\n"}},
         utf8 + "<photo><nom>a</nom><img>notes.png</img></photo>\n</photos>\n",
         ", ligne 3, colonne 20 : photo 1 (\xc2\xab a \xc2\xbb) : \xc2\xab notes.png \xc2\xbb n'est "
         "une image d'aucun format que le visualiseur lit : il la montrerait vide (No handler found "
         "for image type.)",
         1, [](const Catalogue& c) { EXPECT_FALSE(c[0]->image.IsOk()); }},
        {"a file its decoder cannot decode",
         {{"casse.png", broken}},
         utf8 + "<photo><nom>a</nom><img>casse.png</img></photo>\n</photos>\n",
         ", ligne 3, colonne 20 : photo 1 (\xc2\xab a \xc2\xbb) : le visualiseur ne peut pas "
         "d\xc3\xa9" "coder \xc2\xab casse.png \xc2\xbb : il la montrerait vide",
         1, [](const Catalogue& c) { EXPECT_FALSE(c[0]->image.IsOk()); }},
        {"a name found only in another case: a note",
         {{"un.png", png}},
         utf8 + "<photo><nom>a</nom><img>UN.PNG</img></photo>\n</photos>\n",
         ", ligne 3, colonne 20 : remarque : photo 1 (\xc2\xab a \xc2\xbb) : \xc2\xab UN.PNG \xc2\xbb "
         "ne nomme aucun fichier tel quel : le visualiseur montre \xc2\xab un.png \xc2\xbb, dans une "
         "autre casse",
         0, [](const Catalogue& c) { EXPECT_EQ(c[0]->image.GetSize(), wxSize(3, 2)); }},
        {"UTF-8 under a Latin-1 declaration",
         {{"un.png", png}},
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<photos>\n"
         "<photo><nom>a</nom><img>un.png</img><lieu>N\xc3\xaemes</lieu></photo>\n</photos>\n",
         ", ligne 3, colonne 44 : photo 1 (\xc2\xab a \xc2\xbb) : le fichier se d\xc3\xa9" "clare en "
         "ISO-8859-1, mais ses octets sont de l'UTF-8 : \xc2\xab N\xc3\xaemes \xc2\xbb serait lu "
         "\xc2\xab N\xc3\x83\xc2\xaemes \xc2\xbb",
         1, [](const Catalogue& c) { EXPECT_EQ(c[0]->lieu, wxString(L"N\u00c3\u00aemes")); }},
        {"a picture and a place carried over: a note",
         {{"un.png", png}},
         utf8 + "<photo><nom>a</nom><img>un.png</img><lieu>Agde</lieu></photo>\n"
                "<photo><nom>b</nom></photo>\n</photos>\n",
         ", ligne 4, colonne 1 : remarque : photo 2 (\xc2\xab b \xc2\xbb) : elle reprend de la photo "
         "pr\xc3\xa9" "c\xc3\xa9" "dente l'image \xc2\xab un.png \xc2\xbb, le lieu \xc2\xab Agde \xc2\xbb, "
         "qu'elle ne donne pas",
         0, [](const Catalogue& c) {
             // The second photo gives neither picture nor place, and the viewer shows those of the
             // first: exactly what the note announces.
             EXPECT_EQ(c[1]->image.GetSize(), wxSize(3, 2));
             EXPECT_EQ(c[1]->lieu, "Agde");
         }},
        {"an empty label",
         {{"un.png", png}},
         utf8 + "<photo><nom></nom><img>un.png</img></photo>\n</photos>\n",
         ", ligne 3, colonne 8 : photo 1 (\xc2\xab  \xc2\xbb) : son nom est vide : sa ligne de la "
         "liste ne montre rien",
         1, [](const Catalogue& c) { EXPECT_EQ(c[0]->nom, ""); }},
        {"a blank label",
         {{"un.png", png}},
         utf8 + "<photo><nom><![CDATA[  ]]></nom><img>un.png</img></photo>\n</photos>\n",
         ", ligne 3, colonne 8 : photo 1 (\xc2\xab    \xc2\xbb) : son nom n'est fait que de blancs : "
         "sa ligne de la liste ne montre rien",
         1, [](const Catalogue& c) { EXPECT_EQ(c[0]->nom, "  "); }},
        {"the same file twice: a note",
         {{"un.png", png}},
         utf8 + "<photo><nom>a</nom><img>un.png</img></photo>\n"
                "<photo><nom>b</nom><img>./un.png</img></photo>\n</photos>\n",
         ", ligne 4, colonne 20 : remarque : photo 2 (\xc2\xab b \xc2\xbb) : le m\xc3\xaame fichier "
         "que la photo 1, \xc2\xab a \xc2\xbb",
         0, [](const Catalogue& c) { EXPECT_TRUE(c[1]->image.IsOk()); }},
        {"a name that several files have but for case",
         {{"Deux.png", png}, {"deux.PNG", png}},
         utf8 + "<photo><nom>a</nom><img>DEUX.png</img></photo>\n</photos>\n",
         ", ligne 3, colonne 20 : photo 1 (\xc2\xab a \xc2\xbb) : plusieurs fichiers s'appellent "
         "\xc2\xab DEUX.png \xc2\xbb : \xc2\xab Deux.png \xc2\xbb et \xc2\xab deux.PNG \xc2\xbb",
         1, [](const Catalogue& c) { EXPECT_FALSE(c[0]->image.IsOk()); }},
        {"a path of another machine outside the folder that stands for the catalogue's",
         {{"IMG_0001.png", png}, {"IMG_0002.png", png}},
         utf8 + "<photo><nom>a</nom><img>C:\\P\\Vacances\\IMG_0001.png</img></photo>\n"
                "<photo><nom>b</nom><img>C:\\P\\Noel\\IMG_0001.png</img></photo>\n"
                "<photo><nom>c</nom><img>C:\\P\\Vacances\\IMG_0002.png</img></photo>\n</photos>\n",
         ", ligne 4, colonne 20 : photo 2 (\xc2\xab b \xc2\xbb) : aucun fichier ne s'appelle \xc2\xab "
         "C:\\P\\Noel\\IMG_0001.png \xc2\xbb : il est hors de \xc2\xab C:/P/Vacances \xc2\xbb, le "
         "dossier qui tient lieu de celui du catalogue",
         1, [](const Catalogue& c) {
             // The middle photo must stay empty although a file of that name is present: the file
             // belongs to Vacances, and so to the first photo.
             EXPECT_TRUE(c[0]->image.IsOk());
             EXPECT_FALSE(c[1]->image.IsOk());
             EXPECT_TRUE(c[2]->image.IsOk());
         }},
    };
    // Numbers the folders slip0, slip1 and so on. A folder for each case keeps the files of one
    // from being found by another, which matters where names differ by case alone.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = base / ("slip" + std::to_string(n++));
        fs::create_directory(folder);
        for (const auto& file : c.files)
            writeBytes(folder / file.first, file.second);
        writeBytes(folder / "photos.xml", c.document);
        // The folder or its catalogue, as photoviewer-open takes them.
        for (const fs::path& given : {folder, folder / "photos.xml"}) {
            const Result r = runMaker({"--check", given.string()}, base);
            EXPECT_EQ(r.code, c.code) << r.out;
            const std::string line = (folder / "photos.xml").string() + c.line;
            // The newline put in front of both strings makes the match start at the beginning of a
            // line, the first one included, while other lines may stand before or after it.
            EXPECT_NE(("\n" + r.out).find("\n" + line), std::string::npos) << r.out;
        }
        // Silences the viewer's reader, which logs the pictures it cannot load; several cases have
        // one on purpose.
        wxLogNull quiet;
        Catalogue catalogue;
        ASSERT_TRUE(readBack(folder, catalogue));
        ASSERT_FALSE(catalogue.empty());
        // Ties the report to the behaviour: what --check says the viewer will show is compared
        // with what the viewer's reader makes of the same file.
        c.shows(catalogue);
    }
}

// Five old files, two to be removed. The two have the form of a temporary name, a leading dot, the
// target's name and six characters. Of the others .photos.xml.notes has five characters at the
// end, photos.xml.AbC123 has no leading dot, and .photos.xml.Held12 is locked.
TEST_F(Folder, RemovesOnlyItsOwnStaleTemporaryFiles)
{
    writeBytes(dir / "un.png", picture(wxBITMAP_TYPE_PNG, 3, 2));
    // An hour in the past, so that the files count as left over and not as those of a run that has
    // just begun.
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {".photos.xml.AbC123", ".photos.xml~.x0Y9zZ", ".photos.xml.notes",
                             ".photos.xml.Held12", "photos.xml.AbC123"}) {
        writeBytes(dir / name, "<photos>");
        fs::last_write_time(dir / name, hourAgo);
    }
    // One held by a maker still running.
    const int held = open((dir / ".photos.xml.Held12").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // The lock lasts as long as this descriptor is open, so it is closed after the run and not
    // before: released earlier, the file would look abandoned. The lock belongs to this opening of
    // the file, and another process that opens it anew comes into conflict with it.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const Result r = runMaker({dir.string()}, base);
    close(held);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{".photos.xml.Held12", ".photos.xml.notes",
                                                       "photos.xml", "photos.xml.AbC123",
                                                       "un.png"}));
}

// Whether runMaker(..., true) can run the maker here: as root, the user
// nobody must be allowed to and able to run it from where it was built.
bool unprivilegedRunWorks()
{
    // Without root there is no user to change to: runMaker then ignores `unprivileged`, and the
    // permissions of the folder bind the caller directly.
    if (geteuid() != 0)
        return true;
    // Tried in a child, because a process that has given up root cannot take it back and the tests
    // still need it.
    const pid_t child = fork();
    if (child == 0) {
        // The same changes in the same order as in runMaker, then a question to the system. access
        // judges by the real user, which setuid called by root changes too, so the answer is the
        // one nobody would get.
        const bool ok = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 &&
                        access(CATALOGUE_MAKER, X_OK) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Measured on the steady clock, which a correction of the system time does not move.
double secondsSince(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The folder's permissions must be checked before the slow part. The same pictures are run twice,
// without and then with the right to write, so that the second run proves that decoding them would
// have left messages.
TEST_F(Folder, AFolderItCannotWriteInIsRefusedBeforeAnyDecoding)
{
    if (!unprivilegedRunWorks())
        GTEST_SKIP() << "root here, and the user nobody cannot run " CATALOGUE_MAKER;
    // Large pictures, and a damaged one whose decoder speaks up.
    const std::string large = picture(wxBITMAP_TYPE_JPEG, 3000, 2000);
    // Six million pixels each, enough for the decoding to take a time that can be told from an
    // immediate refusal.
    for (int i = 0; i < 12; ++i)
        writeBytes(dir / ("grande-" + std::to_string(i) + ".jpg"), large);
    writeBytes(dir / "abime.jpg", large.substr(0, large.size() / 2));
    // mkdtemp makes a folder its owner alone can enter. Opened here to 0755, it lets nobody reach
    // `dir`, which is 0555 below: the refusal then comes from the missing right to write and not
    // from a path that cannot be followed.
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);

    // Root may write in any folder: the maker runs as nobody then.
    auto start = std::chrono::steady_clock::now();
    const Result refused = runMaker({dir.string()}, base, true);
    const double refusal = secondsSince(start);
    EXPECT_EQ(refused.code, 3) << refused.err;
    EXPECT_NE(refused.err.find("impossible d'\xc3\xa9" "crire dans le dossier : Permission non accord\xc3\xa9" "e"), std::string::npos)
        << refused.err;
    // The name of the damaged picture and the word JPEG would both come from decoding, so their
    // absence shows that the maker stopped before it.
    EXPECT_EQ(refused.err.find("abime"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("JPEG"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir / "photos.xml"));

    // The same folder, writable: every picture is decoded, and each message
    // of a decoder names its file.
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
    // The timer starts again for the second run, which is made as the current user and not as
    // nobody, since the right to write was given back to the owner alone.
    start = std::chrono::steady_clock::now();
    const Result made = runMaker({dir.string()}, base);
    const double decoding = secondsSince(start);
    EXPECT_EQ(made.code, 0) << made.err;
    // Twelve large pictures and the damaged one. Cut in half, the JPEG still decodes, with a
    // complaint from its decoder, so it is listed and the status is 0.
    EXPECT_EQ(imagePaths(dir / "photos.xml").size(), 13u);
    // The loop below would pass without checking anything if there were no message, so an empty
    // output ends the test here.
    ASSERT_NE(made.err, "");
    std::istringstream lines(made.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("photoviewer-catalogue: " + (dir / "abime.jpg").string() + ": ", 0), 0u)
            << line;
    EXPECT_NE(made.err.find("JPEG"), std::string::npos) << made.err;
    // The times are printed and not compared, since a limit would make the test depend on the
    // speed of the machine.
    std::printf("read-only folder refused in %.3f s; the same folder made in %.3f s\n", refusal,
                decoding);
}

// Runs the maker on a pseudo-terminal, where Progress finds isatty true, and looks at the raw
// bytes it sends. In the tests that go through runMaker the same output goes to a file and must
// hold no such line.
TEST_F(Folder, ShowsProgressOnATerminalOnly)
{
    for (const char* name : {"un.png", "deux.png", "trois.png"})
        writeBytes(dir / name, picture(wxBITMAP_TYPE_PNG, 3, 2));
    int terminal = -1;
    // forkpty joins the child's three standard streams to a new terminal and gives the parent the
    // other end. No window size is passed, so Progress gets no usable width and falls back to 79
    // columns, more than these lines need.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Standard output away from the terminal: only what goes to
        // standard error is seen there.
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0)
            _exit(127);
        // The final null needs its cast: execl takes a variable number of arguments, so the
        // compiler cannot convert it to a pointer by itself.
        execl(CATALOGUE_MAKER, CATALOGUE_MAKER, dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Of the three pictures the first by name, deux.png, is sure to appear: Progress skips a line
    // that comes within 200 ms of the last one shown, so on a fast machine the other two may be
    // left out.
    std::string screen;
    char buffer[4096];
    ssize_t got;
    // Reads until the maker is gone. On Linux the read then fails with EIO instead of returning 0,
    // and the loop takes both as the end. The wait comes afterwards, since a maker facing a full
    // terminal buffer would block and not exit.
    while ((got = read(terminal, buffer, sizeof buffer)) > 0)
        screen.append(buffer, static_cast<std::size_t>(got));
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The first file shown with the count, and the line cleared at the end.
    EXPECT_EQ(screen.rfind("\r\033[K1/3 deux.png", 0), 0u) << screen;
    // The clearing sequence has four bytes: carriage return, escape, "[" and "K". A shorter output
    // would make the unsigned subtraction in the next line wrap around.
    EXPECT_GE(screen.size(), 4u);
    EXPECT_EQ(screen.substr(screen.size() - 4), "\r\033[K") << screen;
    EXPECT_TRUE(fs::exists(dir / "photos.xml"));
}

// The total in the progress line must be the pictures to read. The folder holds six files, of
// which three are a catalogue and its backups, so 1/6 here would mean that the maker counted its
// own files.
TEST_F(Folder, CountsOnlyThePicturesToReadInItsProgress)
{
    for (const char* name : {"un.png", "deux.png", "trois.png"})
        writeBytes(dir / name, picture(wxBITMAP_TYPE_PNG, 3, 2));
    // Three different texts under the three names the maker gives to catalogues: the current one,
    // its last copy and a numbered one.
    writeBytes(dir / "photos.xml", "<photos/>");
    writeBytes(dir / "photos.xml~", "<photos></photos>");
    writeBytes(dir / "photos.xml.~1~", "<photos> </photos>");
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0)
            _exit(127);
        // --force, because a catalogue is there already and the maker would otherwise refuse
        // before reading a picture.
        execl(CATALOGUE_MAKER, CATALOGUE_MAKER, "--force", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string screen;
    char buffer[4096];
    ssize_t got;
    // As in the test before, the terminal is emptied until the maker has closed it, and only then
    // is its status collected.
    while ((got = read(terminal, buffer, sizeof buffer)) > 0)
        screen.append(buffer, static_cast<std::size_t>(got));
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The catalogue and its backups are not among the files counted.
    EXPECT_EQ(screen.rfind("\r\033[K1/3 deux.png", 0), 0u) << screen;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Starts the wxWidgets library without an application object or a window. It has to live until
    // the tests have ended, as its destructor shuts the library down again.
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    // Needed before any test runs: picture() encodes with these handlers and the viewer's reader
    // decodes with them. Registered once here, they serve the whole process.
    registerImageHandlers();
    return RUN_ALL_TESTS();
}
