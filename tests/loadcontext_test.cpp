// What a picture's decoding is handed: its reports go to the context's log
// and nowhere else, the memory it is granted comes from the context's
// budget, and the context's stop gives up a decoding that does not end.

#include <gtest/gtest.h>

#include <string>

#include <wx/file.h>

#include "catalogue/path.h"
#include "load/decodeclient.h"
#include "load/loadcontext.h"
#include "load/loadpicture.h"
#include "load/reportqueue.h"
#include "memory/budget.h"
#include "testutil.h"

namespace {

TEST(LoadContextTest, ThePicturesReportsAndMemoryAreTheContextsAlone)
{
    TempDir dir;
    writePicture("small.png", 100, 80, *wxBLUE);   // about 1 MB to decode
    wxFile("text.png", wxFile::write).Write(wxString("ceci n'est pas une photo"));
    const struct
    {
        const char* name;
        std::uint64_t room;   // beyond the reserve
        PictureLoad outcome;
        const char* report;   // the one report, if any
    } cases[] = {
        {"absente.png", 64 << 20, PictureLoad::failed,
         "Can't load image from file 'absente.png': file does not exist."},
        {"text.png", 64 << 20, PictureLoad::failed, "No handler found for image type."},
        {"small.png", 64 << 20, PictureLoad::decoded, nullptr},
        {"small.png", 100 << 10, PictureLoad::noMemory, nullptr},
    };
    for (const auto& c : cases) {
        // The process's budget would admit everything; the context's decides.
        const BudgetFeed everything(roomOf(uint64_t{1} << 40));
        MemoryBudget budget;
        budget.setSource([&c] { return roomOf(c.room); });
        LogCapture thread;   // the thread's own target: hears nothing
        ReportQueue reports;
        wxImage image;
        {
            LoadContext context(budget);
            context.log = &reports;
            EXPECT_EQ(loadPicture(image, c.name, foreignFoldersOf({c.name}), context), c.outcome) << c.name;
        }
        EXPECT_EQ(image.IsOk(), c.outcome == PictureLoad::decoded) << c.name;
        EXPECT_TRUE(thread.entries.empty()) << c.name << ": " << thread.dump();
        reports.replay(thread);
        ASSERT_EQ(thread.entries.size(), c.report ? 1u : 0u) << c.name << ": " << thread.dump();
        if (c.report) {
            EXPECT_EQ(thread.entries[0].text, c.report) << c.name;
        }
    }
}

// The header pass that plans a load's holding: the size and the need are
// read as for the memory check, the grant refused, nothing decoded and
// nothing reported.
TEST(LoadContextTest, AHeaderReadNotesTheNeedAndDecodesNothing)
{
    TempDir dir;
    writePicture("small.png", 100, 80, *wxBLUE);
    writePicture("small.jpg", 64, 48, *wxGREEN, wxBITMAP_TYPE_JPEG);
    wxFile("text.png", wxFile::write).Write(wxString("ceci n'est pas une photo"));
    const struct
    {
        const char* name;
        std::uint32_t width, height;   // 0 x 0: no size read
    } cases[] = {
        {"small.png", 100, 80},
        {"small.jpg", 64, 48},
        {"text.png", 0, 0},
    };
    for (const auto& c : cases) {
        LogCapture log;
        std::uint64_t need = 0;
        wxImage image;
        FileDecode header;
        {
            wxFile file(c.name);
            ASSERT_TRUE(file.IsOpened()) << c.name;
            LoadContext context(&need);
            header = decodePictureFile(image, file, c.name, context);
        }
        EXPECT_FALSE(image.IsOk()) << c.name;
        EXPECT_EQ(header.width, c.width) << c.name;
        EXPECT_EQ(header.height, c.height) << c.name;
        EXPECT_GE(need, std::uint64_t{c.width} * c.height * 3) << c.name;
        if (c.width != 0) {
            EXPECT_EQ(header.outcome, PictureLoad::noMemory) << c.name;
            EXPECT_TRUE(log.entries.empty()) << c.name << ": " << log.dump();
        }
    }
}

// A decoder that spins is given up at the context's first no: the picture
// is left out without a report and the next one decodes.
TEST(LoadContextTest, ItsStopGivesUpADecodingThatDoesNotEnd)
{
    if (decodingInProcess())
        GTEST_SKIP() << "a spinning decoder is a helper's";
    TempDir dir;
    dir.write("spin", "PHOTOVIEWER-HOSTILE spin\n");
    writePicture("good.png", 40, 30, *wxRED);
    LogCapture log;
    int asked = 0;
    {
        wxImage image;
        LoadContext context;
        context.keepGoing = [&asked] { return ++asked < 3; };
        EXPECT_EQ(loadPicture(image, "spin", foreignFoldersOf({"spin"}), context), PictureLoad::failed);
        EXPECT_TRUE(context.abandoned());
        EXPECT_FALSE(image.IsOk());
    }
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(log.entries.empty()) << log.dump();
    wxImage next;
    EXPECT_EQ(loadPicture(next, "good.png"), PictureLoad::decoded);
}

}
