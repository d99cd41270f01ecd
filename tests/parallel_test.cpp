// The load on several threads: the same records, pixels and reports as one
// picture after the other, a stop that keeps what is decoded, and the
// view's neighbours reduced on a thread of their own while keys go on.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>
#include <wx/file.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include "bitmaps/backgroundfit.h"
#include "load/readcatalogue.h"
#include "main.h"
#include "memory/budget.h"
#include "testutil.h"

namespace {

// What a load gave: a line per record, its picture's size and checksum,
// and the log's lines in order.
struct Outcome
{
    std::vector<std::string> records;
    std::vector<std::string> log;
};

std::string describe(const Photo& p)
{
    std::string line = std::to_string(p.id) + " " + std::string(p.nom.utf8_str()) + " " +
                       std::string(p.lieu.utf8_str()) + ": ";
    const wxImage& image = p.image;
    if (!image.IsOk())
        return line + "none";
    const auto pixels = size_t(image.GetWidth()) * size_t(image.GetHeight());
    uLong sum = crc32(0, image.GetData(), uInt(pixels * 3));
    if (image.HasAlpha())
        sum = crc32(sum, image.GetAlpha(), uInt(pixels));
    return line + std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()) +
           (image.HasAlpha() ? " alpha " : " ") + (image.HasMask() ? "mask " : "") +
           std::to_string(sum);
}

Outcome loadWith(const char* threads, const LoadObserver& observer = {})
{
    const ThreadCount setting(threads);
    LogCapture log;
    Catalogue catalogue;
    EXPECT_TRUE(readCatalogue("photos.xml", catalogue, observer));
    Outcome out;
    for (const auto& p : catalogue)
        out.records.push_back(describe(*p));
    for (const LogCapture::Entry& e : log.entries)
        out.log.push_back(std::to_string(e.level) + " " + std::string(e.text.utf8_str()));
    return out;
}

std::string catalogueOf(const std::vector<std::string>& images)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>";
    for (size_t i = 0; i < images.size(); ++i)
        xml += "<photo><nom>photo " + std::to_string(i) + "</nom><img>" + images[i] +
               "</img><lieu>lieu " + std::to_string(i % 3) + "</lieu></photo>";
    return xml + "</photos>";
}

void truncate(const wxString& name, double kept)
{
    wxFile in(name);
    std::vector<char> bytes(size_t(in.Length()));
    EXPECT_EQ(in.Read(bytes.data(), bytes.size()), ssize_t(bytes.size())) << name;
    in.Close();
    bytes.resize(size_t(double(bytes.size()) * kept));
    wxFile(name, wxFile::write).Write(bytes.data(), bytes.size());
}

// Every format, damaged files, missing ones and a file that is no picture,
// each several times over and interleaved.
std::vector<std::string> writeMixedPictures()
{
    const struct
    {
        const char* name;
        wxBitmapType type;
    } formats[] = {
        {"a.jpg", wxBITMAP_TYPE_JPEG}, {"b.png", wxBITMAP_TYPE_PNG}, {"c.tif", wxBITMAP_TYPE_TIFF},
        {"d.bmp", wxBITMAP_TYPE_BMP},  {"e.gif", wxBITMAP_TYPE_GIF}, {"f.pnm", wxBITMAP_TYPE_PNM},
        {"g.tga", wxBITMAP_TYPE_TGA},  {"h.pcx", wxBITMAP_TYPE_PCX}, {"i.ico", wxBITMAP_TYPE_ICO},
        {"j.xpm", wxBITMAP_TYPE_XPM},
    };
    std::vector<std::string> names;
    int n = 0;
    for (const auto& f : formats) {
        writePicture(f.name, 120 + 7 * n, 90 + 3 * n, wxColour(20 * n, 200 - 9 * n, 77), f.type);
        names.push_back(f.name);
        ++n;
    }
    for (const char* damaged : {"a.jpg", "b.png", "c.tif", "e.gif"}) {
        const std::string copy = std::string("damaged-") + damaged;
        EXPECT_TRUE(wxCopyFile(damaged, copy)) << copy;
        truncate(copy, 0.5);
        names.push_back(copy);
    }
    wxFile("text.jpg", wxFile::write).Write(wxString("ceci n'est pas une photo"));
    names.push_back("text.jpg");
    names.push_back("absente.png");
    std::vector<std::string> images;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < names.size(); ++i)
            images.push_back(names[(i * 7 + size_t(round)) % names.size()]);
    return images;
}

TEST(ParallelLoad, GivesTheRecordsPixelsAndReportsOfAOneAtATimeLoad)
{
    TempDir dir;
    const std::vector<std::string> images = writeMixedPictures();
    dir.write("photos.xml", catalogueOf(images));
    const Outcome one = loadWith("1");
    ASSERT_EQ(one.records.size(), images.size());
    // Something to compare: pictures, and reports of missing, damaged and
    // unknown files.
    EXPECT_GE(one.log.size(), 3 * 4u);
    EXPECT_NE(std::find_if(one.records.begin(), one.records.end(),
                           [](const std::string& r) { return r.find("none") != std::string::npos; }),
              one.records.end());
    for (const char* threads : {"2", "8", "32"}) {
        const Outcome many = loadWith(threads);
        EXPECT_EQ(many.records, one.records) << threads << " threads";
        EXPECT_EQ(many.log, one.log) << threads << " threads";
    }
}

TEST(ParallelLoad, UnderAMemoryLimitLeavesOutNoMoreThanOneAtATime)
{
    TempDir dir;
    writePicture("big.png", 1000, 800, *wxRED);     // about 7 MB to decode
    writePicture("small.png", 100, 80, *wxBLUE);    // about 1 MB
    std::vector<std::string> images;
    images.reserve(24);
    for (int i = 0; i < 24; ++i)
        images.push_back(i % 3 == 1 ? "big.png" : "small.png");
    dir.write("photos.xml", catalogueOf(images));
    // Room for a small one at a time but never for a big one, and for a
    // big one but not for a big one beside others.
    for (const uint64_t room : {uint64_t{3} << 20, uint64_t{9} << 20}) {
        MemoryRoom figures;
        figures.cgroup = MemoryBudget::reserve.memory + room;
        const MemoryBudget::Source previous =
            MemoryBudget::process().setSource([figures] { return figures; });
        const Outcome one = loadWith("1");
        const Outcome many = loadWith("8");
        MemoryBudget::process().setSource(previous);
        EXPECT_EQ(many.records, one.records) << (room >> 20) << " MB";
        EXPECT_EQ(many.log, one.log) << (room >> 20) << " MB";
    }
}

TEST(ParallelLoad, AStopKeepsWhatIsDecodedAndCountsTheRest)
{
    TempDir dir;
    std::vector<std::string> images;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        writePicture(name, 300, 200, wxColour(4 * i, 255 - 4 * i, 9));
        images.push_back(name);
    }
    dir.write("photos.xml", catalogueOf(images));
    const Outcome whole = loadWith("1");
    const size_t stopAt = 5;
    std::vector<size_t> told;
    const Outcome stopped = loadWith("8", [&](size_t done, size_t total, const wxString&) {
        EXPECT_EQ(total, images.size());
        told.push_back(done);
        return done < stopAt;
    });
    // Told of each photo up to the one it stopped at, in order, once each.
    ASSERT_EQ(told.size(), stopAt + 1);
    for (size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(told[i], i);
    ASSERT_EQ(stopped.records.size(), images.size());
    size_t without = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const bool none = stopped.records[i].find(": none") != std::string::npos;
        if (i < stopAt)
            EXPECT_EQ(stopped.records[i], whole.records[i]) << i;
        else if (none)
            ++without;
        else
            EXPECT_EQ(stopped.records[i], whole.records[i]) << i << ": kept as decoded";
    }
    // No more begun than twice the threads beyond the photos taken.
    EXPECT_GE(without, images.size() - stopAt - 16);
    ASSERT_EQ(stopped.log.size(), 1u);
    EXPECT_EQ(stopped.log[0],
              std::to_string(wxLOG_Error) + " " +
                  std::string(wxString::Format(L"Chargement arrêté : %zu photos sur %zu n'ont pas "
                                               L"été chargées.",
                                               without, images.size())
                                  .utf8_str()));
}

// Holds the view's worker inside a reduction until released.
class Gate
{
public:
    void enter()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(20), [this] { return open; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    int count()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return entered;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool open = false;
};

TEST(ParallelView, KeysMoveOnWhileANeighbourIsBeingReduced)
{
    const ThreadCount setting("8");
    TempDir dir;
    const wxColour colours[] = {*wxRED, *wxGREEN, *wxBLUE, wxColour(255, 255, 0), *wxCYAN};
    std::vector<std::string> images;
    for (int i = 0; i < 5; ++i) {
        images.push_back("c" + std::to_string(i) + ".png");
        writePicture(images.back(), 900, 600, colours[i]);
    }
    dir.write("photos.xml", catalogueOf(images));
    LogCapture log;
    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    auto* list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
    ASSERT_NE(list, nullptr);
    imageShow* view = frame->photoPanel->view;
    ASSERT_NE(view->backgroundFit(), nullptr);
    Gate gate;
    std::atomic<bool> onGuiThread{false};
    view->backgroundFit()->setBeforeEach([&](const BackgroundFit::Job&) {
        onGuiThread = wxThread::IsMain();
        gate.enter();
    });
    frame->Show(true);
    ASSERT_TRUE(yieldUntil([view] { return view->IsShownOnScreen(); }));
    // The frame's layout settles first (the menu bar joins it once the frame
    // is shown): a view resized afterwards forgets the neighbours it wanted.
    settle();
    list->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->SetFocus();
    // A neighbour of photo 1 is being reduced, and stays so.
    ASSERT_TRUE(yieldUntil([&] { return gate.count() == 1; }));
    EXPECT_FALSE(onGuiThread.load());
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    const wxSize area = view->GetClientSize();
    EXPECT_TRUE(yieldUntil([&] {
        return frame->photoPanel->nomText->GetValue() == "photo 2" && view->shownBitmap();
    }));
    EXPECT_EQ(gate.count(), 1) << "the reduction ended before the key was handled";
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 2);
    wxImage fresh = fitBitmap(frame->catalogue[2]->image, area, 1).bitmap.ConvertToImage();
    EXPECT_TRUE(view->shownBitmap()->ConvertToImage().GetSize() == fresh.GetSize());

    // Released: photo 2's neighbours are made ready, with a fit's pixels.
    gate.release();
    EXPECT_TRUE(yieldUntil([&] {
        return view->prepared().find(&frame->catalogue[3]->image, area, 1) != nullptr;
    }));
    const FittedBitmap* made = view->prepared().find(&frame->catalogue[3]->image, area, 1);
    ASSERT_NE(made, nullptr);
    const wxImage expected = fitBitmap(frame->catalogue[3]->image, area, 1).bitmap.ConvertToImage();
    const wxImage got = made->bitmap.ConvertToImage();
    ASSERT_EQ(got.GetSize(), expected.GetSize());
    EXPECT_EQ(0, memcmp(got.GetData(), expected.GetData(),
                        size_t(got.GetWidth()) * size_t(got.GetHeight()) * 3));
    // Photo 0 is no neighbour of photo 2: had its reduction ended, it is not kept.
    EXPECT_EQ(view->prepared().find(&frame->catalogue[0]->image, area, 1), nullptr);
    frame->Destroy();
    settle();
}

}
