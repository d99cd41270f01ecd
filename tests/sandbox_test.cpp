// The decoding helper as a hostile file meets it: a decoder that aborts,
// spins or allocates without end (the test build's markers), a file open
// from inside the sandbox, and the load and the maker going on past each.
// A program of its own, without a display.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "load/decodeclient.h"
#include "load/loadpicture.h"
#include "load/readcatalogue.h"
#include "picture/handlers.h"
#include "reportlog.h"

namespace {

const wxString samples = PHOTOVIEWER_SOURCE_DIR "/examples";

class Folder
{
public:
    Folder()
    {
        char name[] = "/tmp/sandbox-test-XXXXXX";
        if (mkdtemp(name))
            path = name;
    }
    ~Folder()
    {
        if (!path.empty())
            wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE);
    }
    wxString write(const wxString& name, const std::string& bytes) const
    {
        const wxString file = path + "/" + name;
        wxFFile out(file, "wb");
        out.Write(bytes.data(), bytes.size());
        return file;
    }
    wxString path;
};

std::string marker(const std::string& word)
{
    return "PHOTOVIEWER-HOSTILE " + word + "\n";
}

// A spinning picture is stopped at a second rather than after its limits'
// ten seconds and more.
class ShortLimits
{
public:
    ShortLimits()
    {
        setHelperLimits([](std::uint64_t grant, std::uint64_t pixels) {
            HelperLimits l = helperLimits(grant, pixels, 1);
            l.wallMs = 1000;
            return l;
        });
    }
    ~ShortLimits() { setHelperLimits(nullptr); }
};

}

TEST(Sandbox, AFileOpenFromInsideTheHelperIsRefused)
{
    const Folder folder;
    const wxString target = samples + "/pont-du-gard.jpg";
    const wxString file = folder.write("open", marker("open " + target.ToStdString()));
    Reports log;
    wxImage image;
    EXPECT_EQ(loadPicture(image, file), PictureLoad::failed);
    ASSERT_FALSE(log.texts.empty());
    EXPECT_EQ(log.texts[0], "hostile marker: open " + target.ToStdString() +
                                " refused: Permission denied");
}

// What becomes of each failing decoder, and of the sound picture after it.
TEST(Sandbox, AFailingHelperLeavesThePictureOutOnceAndTheNextDecodes)
{
    const ShortLimits limits;
    const Folder folder;
    struct Case
    {
        const char* word;
        PictureLoad outcome;
        bool reported;   // once, in the framework's words for an undecodable file
    };
    const Case cases[] = {{"abort", PictureLoad::failed, true},
                          {"spin", PictureLoad::failed, true},
                          {"allocate", PictureLoad::noMemory, false}};
    for (const Case& c : cases) {
        const wxString file = folder.write(c.word, marker(c.word));
        Reports log;
        wxImage image;
        EXPECT_EQ(loadPicture(image, file), c.outcome) << c.word;
        EXPECT_FALSE(image.IsOk()) << c.word;
        if (c.reported) {
            ASSERT_EQ(log.texts.size(), 1u) << c.word;
            EXPECT_EQ(log.texts[0],
                      "Failed to load image from file \"" + file.ToStdString() + "\".");
        } else {
            EXPECT_TRUE(log.texts.empty()) << c.word;
        }
        wxImage next;
        EXPECT_EQ(loadPicture(next, samples + "/pont-du-gard.jpg"), PictureLoad::decoded) << c.word;
        EXPECT_EQ(next.GetSize(), wxSize(960, 640)) << c.word;
    }
}

// The same through a catalogue's load, on one thread and on several: the
// photos listed, the failing ones empty, the rest decoded, the counts.
TEST(Sandbox, TheLoadGoesOnPastEveryFailingHelper)
{
    const ShortLimits limits;
    const Folder folder;
    folder.write("abort", marker("abort"));
    folder.write("spin", marker("spin"));
    folder.write("allocate", marker("allocate"));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n";
    const char* imgs[] = {"abort", "good", "spin", "good", "allocate", "good"};
    for (const char* img : imgs)
        xml += std::string("<photo><nom>") + img + "</nom><img>" +
               (std::string(img) == "good" ? (samples + "/tour-eiffel.jpg").ToStdString()
                                           : folder.path.ToStdString() + "/" + img) +
               "</img></photo>\n";
    xml += "</photos>\n";
    const wxString catalogue = folder.write("photos.xml", xml);
    for (const char* threads : {"1", "8"}) {
        setenv("PHOTOVIEWER_THREADS", threads, 1);
        Reports log;
        Catalogue photos;
        ASSERT_TRUE(readCatalogue(catalogue, photos)) << threads;
        ASSERT_EQ(photos.size(), 6u);
        for (std::size_t i = 0; i < photos.size(); ++i)
            EXPECT_EQ(photos[i]->image.IsOk(), i % 2 == 1) << threads << " " << i;
        const std::vector<std::string> want = {
            "Failed to load image from file \"" + folder.path.ToStdString() + "/abort\".",
            "Failed to load image from file \"" + folder.path.ToStdString() + "/spin\".",
            "Mémoire insuffisante : 1 photo sur 6 n'a pas été chargée."};
        EXPECT_EQ(log.texts, want) << threads;
    }
    unsetenv("PHOTOVIEWER_THREADS");
}

// The maker lists a photo whose decoder failed by its name and file date,
// names the file on standard error and leaves no temporary file.
TEST(Sandbox, TheMakerListsAPictureItsDecoderFailed)
{
    const Folder folder;
    folder.write("a-crash.jpg", marker("abort"));
    ASSERT_TRUE(wxCopyFile(samples + "/tour-eiffel.jpg", folder.path + "/b-tour.jpg"));
    const std::string command = std::string(CATALOGUE_MAKER) + " " + folder.path.ToStdString() +
                                " 2>" + folder.path.ToStdString() + "/stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    wxString xml, err;
    wxFFile(folder.path + "/photos.xml").ReadAll(&xml);
    wxFFile(folder.path + "/stderr.txt").ReadAll(&err);
    EXPECT_NE(xml.Find("<img>a-crash.jpg</img>"), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find("<img>b-tour.jpg</img>"), wxNOT_FOUND) << xml;
    EXPECT_NE(err.Find(folder.path + "/a-crash.jpg: the decoder could not read the picture"),
              wxNOT_FOUND) << err;
    wxArrayString left;
    wxDir::GetAllFiles(folder.path, &left, ".photos.xml.*", wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_TRUE(left.empty());
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer init(argc, argv);
    if (!init.IsOk())
        return 2;
    registerImageHandlers();
    return RUN_ALL_TESTS();
}
