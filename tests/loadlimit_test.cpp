// Loads that memory or the user cut short: pictures left out for lack of
// memory, the decoders' failed allocations, and the progress window's stop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/file.h>
#include <wx/progdlg.h>
#include <wx/uiaction.h>

#include "load/decodeclient.h"
#include "load/loadpicture.h"
#include "main.h"
#include "memory/budget.h"
#include "picture/file.h"
#include "testutil.h"

#include <zlib.h>

namespace {

// Labels count from 0, like the ids the load gives, so a test can check both from one index. The
// image names go into the XML unescaped and must hold no markup characters.
std::string catalogueOf(const std::vector<std::string>& images)
{
    std::string xml = "<?xml version=\"1.0\"?><photos>";
    for (size_t i = 0; i < images.size(); ++i)
        xml += "<photo><nom>photo " + std::to_string(i) + "</nom><img>" + images[i] +
               "</img><lieu>ici</lieu></photo>";
    return xml + "</photos>";
}

// Reads a whole file, for the tests that cut it short or patch its header and write it back.
std::vector<unsigned char> fileBytes(const wxString& name)
{
    wxFile file(name);
    std::vector<unsigned char> bytes(size_t(file.Length()));
    EXPECT_EQ(file.Read(bytes.data(), bytes.size()), ssize_t(bytes.size())) << name;
    return bytes;
}

// The size the memory check reads, by the path the loader takes: the
// decoder's library or reader for JPEG, PNG, TIFF and GIF, the size table
// for the others.
TEST(PictureHeaderFiles, TheFrameworksOwnFilesGiveTheirSize)
{
    TempDir dir;
    const wxBitmapType types[] = {wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_TIFF,
                                  wxBITMAP_TYPE_BMP,  wxBITMAP_TYPE_GIF, wxBITMAP_TYPE_PNM,
                                  wxBITMAP_TYPE_TGA,  wxBITMAP_TYPE_PCX, wxBITMAP_TYPE_ICO};
    // Each type overwrites the same file, whose name has no extension to tell the format. Width
    // and height differ so that swapping them would be noticed.
    for (const wxBitmapType type : types) {
        // Icons are at most 256 pixels a side.
        const int w = type == wxBITMAP_TYPE_ICO ? 200 : 321, h = 123;
        writePicture("picture", w, h, wxColour(10, 200, 30), type);
        wxFile file("picture");
        PictureFile picture(file);
        wxImageHandler* handler = wxImage::FindHandler(type);
        ASSERT_NE(handler, nullptr) << type;
        const DecodeNeed s = decodeNeed(handler, picture, uint64_t(picture.GetLength()));
        EXPECT_EQ(s.width, uint32_t(w)) << type;
        EXPECT_EQ(s.height, uint32_t(h)) << type;
        // Three bytes a pixel is the least a decoded picture takes: 321 x 123 needs at least
        // 118449 bytes.
        EXPECT_GE(s.bytes, uint64_t(w) * h * 3) << type;
    }
}

// Pictures of 1000 x 800 need about 7 MB each to decode, of 100 x 80 about 1 MB.
TEST(MemoryShortage, PicturesThatDoNotFitAreListedWithoutThemInOneReport)
{
    TempDir dir;
    writePicture("big.png", 1000, 800, *wxRED);
    writePicture("small.png", 100, 80, *wxBLUE);
    const struct
    {
        std::vector<std::string> images;
        const wchar_t* report;
    } cases[] = {
        {{"big.png", "small.png", "big.png", "small.png", "small.png"},
         L"Mémoire insuffisante : 2 photos sur 5 n'ont pas été chargées."},
        {{"small.png", "big.png", "small.png"},
         L"Mémoire insuffisante : 1 photo sur 3 n'a pas été chargée."},
        {{"small.png", "small.png"}, nullptr},
    };
    for (const auto& c : cases) {
        dir.write("photos.xml", catalogueOf(c.images));
        MemoryRoom room;
        // 3 MB beyond the reserve lie between the two needs, so each small picture is admitted and
        // each big one refused, whatever their order.
        room.cgroup = MemoryBudget::reserve.memory + 3 * (uint64_t{1} << 20);
        const BudgetFeed feed(room);
        LogCapture log;
        Catalogue catalogue;
        ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
        ASSERT_EQ(catalogue.size(), c.images.size());
        // A refused picture costs the photo only its image: its id, label and place are kept, and
        // the photos after it are still decoded.
        for (size_t i = 0; i < catalogue.size(); ++i) {
            EXPECT_EQ(catalogue[i]->id, int(i));
            EXPECT_EQ(catalogue[i]->getLabel(), "photo " + std::to_string(i));
            EXPECT_EQ(catalogue[i]->lieu, "ici");
            EXPECT_EQ(catalogue[i]->image.IsOk(), c.images[i] == "small.png") << i;
        }
        // A null report stands for a load in which everything fitted and the log stays empty.
        if (c.report) {
            ASSERT_EQ(log.entries.size(), 1u) << log.dump();
            EXPECT_TRUE(log.has(wxLOG_Error, wxString(c.report))) << log.dump();
        } else {
            EXPECT_TRUE(log.entries.empty()) << log.dump();
        }
    }
}

// Each photo left out is named in the verbose log by the load that counts
// it; the summary stays the one report of the usual log. A picture larger
// than the framework's picture can hold is left out the same way, not
// called damaged.
TEST(MemoryShortage, EachPhotoLeftOutIsNamedInTheVerboseLog)
{
    TempDir dir;
    writePicture("big.png", 1000, 800, *wxRED);
    // A PNG's header claiming 27000 x 27000: more than wxImage can hold.
    {
        // A real 4 x 4 PNG supplies a well-formed file, of which only the size fields and their
        // checksum are then changed.
        wxImage small(4, 4);
        small.SaveFile("huge.png", wxBITMAP_TYPE_PNG);
        std::vector<unsigned char> bytes = fileBytes("huge.png");
        for (int i = 0; i < 2; ++i) {
            // At three bytes a pixel, 27000 x 27000 comes to 2187000000 bytes, past the 2147483647
            // a signed 32-bit int can count.
            const uint32_t v = 27000;
            const unsigned char be[4] = {0, 0, uint8_t(v >> 8), uint8_t(v & 255)};
            // In a PNG the width is at bytes 16 to 19 and the height at 20 to 23, most significant
            // byte first: 27000 becomes 0, 0, 105, 120.
            std::copy(be, be + 4, bytes.begin() + 16 + std::ptrdiff_t{4} * i);
        }
        // The header's checksum covers the chunk's type and its 13 bytes of data, 17 bytes from
        // offset 12, and is stored at offset 29. Left as it was, it would mark the header as
        // corrupt and the claimed size would not be what is tested.
        const uLong crc = crc32(0, bytes.data() + 12, 17);
        for (int k = 0; k < 4; ++k)
            bytes[29 + k] = uint8_t(crc >> (24 - 8 * k));
        wxFile("huge.png", wxFile::write).Write(bytes.data(), bytes.size());
    }
    dir.write("photos.xml", catalogueOf({"big.png", "huge.png"}));
    for (const bool verbose : {false, true}) {
        const BudgetFeed feed(roomOf(3 * (uint64_t{1} << 20)));
        // Verbosity is a setting of the whole process, so the former value is kept and put back
        // after the load.
        const bool wasVerbose = wxLog::GetVerbose();
        wxLog::SetVerbose(verbose);
        LogCapture log;
        Catalogue catalogue;
        ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
        wxLog::SetVerbose(wasVerbose);
        ASSERT_EQ(catalogue.size(), 2u);
        EXPECT_FALSE(catalogue[0]->image.IsOk());
        EXPECT_FALSE(catalogue[1]->image.IsOk());
        EXPECT_TRUE(log.has(wxLOG_Error, L"Mémoire insuffisante : 2 photos sur 2 n'ont pas été chargées."))
            << log.dump();
        // One summary in both runs, and in the verbose one a line for each of the two photos.
        EXPECT_EQ(log.entries.size(), verbose ? 3u : 1u) << log.dump();
        // The position in the message counts from 1 and the label from 0, so the second photo is
        // "Photo 2 ('photo 1')".
        EXPECT_EQ(log.has(wxLOG_Info, "Photo 2 ('photo 1'): its picture 'huge.png' was not loaded "
                                      "for lack of memory."),
                  verbose)
            << log.dump();
    }
}

// A child process decodes under a tight address limit and sends back three letters: how the large
// JPEG ended, whether the log stayed quiet, and how the truncated PNG ended. The fork keeps the
// limit, which cannot simply be lifted again, away from the other tests.
TEST(MemoryShortage, ADecodersFailedAllocationIsReportedAsMemoryNotAsDamage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs terabytes of address space";
#endif
    TempDir dir;
    writePicture("large.jpg", 4000, 3000, *wxGREEN, wxBITMAP_TYPE_JPEG);
    writePicture("damaged.png", 64, 64, *wxGREEN, wxBITMAP_TYPE_PNG);
    {
        std::vector<unsigned char> bytes = fileBytes("damaged.png");
        // Half a file keeps a valid header, so the decoder starts and then runs out of data.
        bytes.resize(bytes.size() / 2);
        wxFile("damaged.png", wxFile::write).Write(bytes.data(), bytes.size());
    }
    // The budget lets everything through, the address space then refuses the
    // decoder its 36 MB of pixels. In a child process, which only decodes.
    const BudgetFeed feed(MemoryRoom{});
    // The child's memory is its own after the fork, so its answer has to come back through a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long pages = 0;
        // The first number in statm is the size of the process's address space in pages, the
        // quantity that RLIMIT_AS limits.
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        // The child may grow by 16 MB over what it has now: enough for small needs, not for 4000 x
        // 3000 x 3 bytes, which is 36 MB.
        const rlimit limit = {rlim_t(pages * sysconf(_SC_PAGESIZE) + (16 << 20)),
                              rlim_t(pages * sysconf(_SC_PAGESIZE) + (16 << 20))};
        // Question marks remain if the size could not be read or the limit not set, and the
        // parent's checks then fail.
        char answer[3] = {'?', '?', '?'};
        if (pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0) {
            // The heap may hold room freed by earlier tests: taken here, all
            // but 8 MB, so that small allocations work and 36 MB cannot.
            std::vector<void*> eaten;
            // Blocks of 1 MB are taken until malloc refuses, which uses up both the free heap and
            // the 16 MB of growth.
            while (void* block = std::malloc(1 << 20))
                eaten.push_back(block);
            // The last eight blocks are given back, which leaves the 8 MB that the decoder's small
            // allocations and the log draw on.
            for (int i = 0; i < 8 && !eaten.empty(); ++i) {
                std::free(eaten.back());
                eaten.pop_back();
            }
            LogCapture log;
            wxImage image;
            const PictureLoad result = loadPicture(image, "large.jpg");
            answer[0] = result == PictureLoad::noMemory ? 'm' : result == PictureLoad::failed ? 'f' : 'd';
            // Read before the second load, whose report of a damaged file would otherwise be
            // counted here.
            answer[1] = log.entries.empty() ? 'q' : 'r';
            // A damaged file stays a damaged file, with its decoder's report.
            wxImage small;
            answer[2] = loadPicture(small, "damaged.png") == PictureLoad::failed ? 'f' : 'x';
        }
        // _exit ends the child without running the exit handlers and static destructors it shares
        // with the parent, and without going on to the other tests. Its status is 0 only if all
        // three letters were written.
        _exit(write(fds[1], answer, sizeof answer) == sizeof answer ? 0 : 1);
    }
    // With the parent's copy of the write end closed, read returns 0 if the child dies without
    // answering, instead of waiting forever.
    close(fds[1]);
    char answer[3] = {0, 0, 0};
    const ssize_t got = read(fds[0], answer, sizeof answer);
    close(fds[0]);
    int status = 0;
    // Collects the child's status and leaves no zombie behind, before any assertion can end the
    // test.
    waitpid(pid, &status, 0);
    ASSERT_EQ(got, 3);
    EXPECT_EQ(answer[0], 'm') << "the failed allocation is a lack of memory (f: failed, d: decoded)";
    EXPECT_EQ(answer[1], 'q') << "the decoder's report of a damaged file is dropped";
    EXPECT_EQ(answer[2], 'f');
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Records what reaches it and when it is first asked to show it.
class FlushWatch : public wxLog
{
public:
    void Flush() override
    {
        // Only the first flush that finds a message counts; flushes of an empty log and later ones
        // leave the number alone.
        if (!texts.empty() && flushedAt < 0)
            flushedAt = int(texts.size());
        wxLog::Flush();
    }
    std::vector<wxString> texts;
    // Number of messages held at that first flush, -1 until it happens.
    int flushedAt = -1;

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        texts.push_back(msg);
    }
};

TEST(DecoderReports, ReachTheLogInOrderAndOnlyOnceTheFrameIsUp)
{
    TempDir dir;
    writePicture("good.png", 40, 30, *wxRED);
    writePicture("damaged.png", 64, 64, *wxGREEN);
    {
        std::vector<unsigned char> bytes = fileBytes("damaged.png");
        bytes.resize(bytes.size() / 2);
        wxFile("damaged.png", wxFile::write).Write(bytes.data(), bytes.size());
    }
    // Missing files stand first and last with the truncated one between, so the order of the
    // reports shows whether they follow the catalogue.
    dir.write("photos.xml", catalogueOf({"absente.png", "good.png", "damaged.png", "good.png",
                                         "absente-2.png"}));
    auto* log = new FlushWatch;
    // Installed before the frame is made, because the reports arise while its constructor loads
    // the catalogue.
    wxLog* previous = wxLog::SetActiveTarget(log);
    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    EXPECT_EQ(log->flushedAt, -1) << "the log was shown while the frame was being built";
    frame->Show(true);
    // Once the frame is shown and the event loop runs, the log must be flushed with the messages
    // it has gathered.
    EXPECT_TRUE(yieldUntil([&] { return log->flushedAt >= 0; }));
    ASSERT_GE(log->texts.size(), 3u);
    // The missing files' reports must come out at both ends, however long each of the other
    // pictures took to decode.
    EXPECT_EQ(log->texts.front(), "Can't load image from file 'absente.png': file does not exist.");
    EXPECT_EQ(log->texts.back(), "Can't load image from file 'absente-2.png': file does not exist.");
    bool decoderSpoke = false;   // libpng's report of the cut file, between the two
    // The bounds leave out the first and last message, which belong to the missing files.
    for (size_t i = 1; i + 1 < log->texts.size(); ++i)
        decoderSpoke |= log->texts[i].Contains("PNG");
    EXPECT_TRUE(decoderSpoke) << log->texts.size();
    EXPECT_TRUE(frame->catalogue[1]->image.IsOk());
    frame->Destroy();
    // The former target goes back before the delete, or wxLog would keep a pointer to a destroyed
    // object.
    wxLog::SetActiveTarget(previous);
    delete log;
}

// ---------------------------------------------------------------- stop

struct ImmediateProgress
{
    // Makes the progress window appear without its usual wait, for as long as this object lives.
    // The delay is shared by all LoadProgress objects, so the destructor restores it for the tests
    // that follow.
    ImmediateProgress() : saved(LoadProgress::delay) { LoadProgress::delay = std::chrono::milliseconds(0); }
    ~ImmediateProgress() { LoadProgress::delay = saved; }
    std::chrono::milliseconds saved;
};

// Does `act` once, while the load runs, once its progress window is on
// screen and tells that some photos are decoded.
class WhenProgressShows : public wxEventFilter
{
public:
    // A filter sees the application's events before their handlers do. That lets the test act in
    // the middle of a load, while the frame's constructor has not yet returned.
    explicit WhenProgressShows(std::function<void(wxProgressDialog*)> act) : act(std::move(act))
    {
        wxEvtHandler::AddFilter(this);
    }
    // wx keeps a plain pointer to the filter, so it has to be removed before the object goes.
    ~WhenProgressShows() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        // An event's object may be null or no window at all; the cast then gives null and the
        // event is passed over.
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window && !done) {
            auto* dialog = dynamic_cast<wxProgressDialog*>(wxGetTopLevelParent(window));
            if (dialog && dialog->IsShownOnScreen() && dialog->GetValue() >= 20) {
                // Set before acting, because the action can itself raise events that come back
                // through this filter: closing the dialog does so at once.
                done = true;
                act(dialog);
            }
        }
        // The filter only watches; Event_Skip lets the event go on to its normal handling.
        return Event_Skip;
    }
    bool done = false;

private:
    std::function<void(wxProgressDialog*)> act;
};

// The ways a user can stop a load, each run as a test of its own.
enum class Stop { button, close, escape };

class StopTheLoad : public testing::TestWithParam<Stop>
{
};

TEST_P(StopTheLoad, KeepsWhatWasDecodedAndListsTheRestWithoutPictures)
{
    TempDir dir;
    {
        // Noise, so that each picture takes a decoder's real work.
        wxImage noise(320, 240, false);
        // A fixed seed gives the same noise, and so the same work for the decoder, in every run.
        std::mt19937 random(7);
        unsigned char* data = noise.GetData();
        for (int i = 0; i < 320 * 240 * 3; ++i)
            data[i] = static_cast<unsigned char>(random());
        noise.SaveFile("noise.jpg", wxBITMAP_TYPE_JPEG);
    }
    // Far more pictures than the 20 the filter waits for, so that plenty are left when the stop
    // takes effect.
    const size_t total = 1500;
    dir.write("photos.xml", catalogueOf(std::vector<std::string>(total, "noise.jpg")));
    const ImmediateProgress immediately;
    LogCapture log;
    wxUIActionSimulator sim;
    // It has to be in place before the frame is made, since the load runs and ends inside the
    // constructor.
    WhenProgressShows stopper([&sim](wxProgressDialog* dialog) {
        const wxRect button = dialog->FindWindow(wxID_CANCEL)->GetScreenRect();
        switch (GetParam()) {
        case Stop::button:
            sim.MouseMove(button.GetPosition() + button.GetSize() / 2);
            sim.MouseClick();
            break;
        case Stop::close:
            dialog->Close();   // what the window manager's close box asks
            break;
        case Stop::escape:
            // Without a window manager the keyboard follows the pointer.
            sim.MouseMove(dialog->GetScreenRect().GetPosition() + wxPoint(10, 10));
            sim.Char(WXK_ESCAPE);
            break;
        }
    });

    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    EXPECT_TRUE(stopper.done);
    // A stopped load must not leave its progress window on screen.
    for (wxWindow* w : wxTopLevelWindows)
        EXPECT_FALSE(dynamic_cast<wxProgressDialog*>(w) && w->IsShown());
    ASSERT_EQ(frame->catalogue.size(), total);
    size_t decoded = 0;
    // Counts the unbroken run of decoded pictures from the start; the loop below then demands that
    // no later photo has one. If 25 were decoded, items 0 to 24 have pictures, items 25 to 1499
    // have none, and the report speaks of 1475 out of 1500.
    while (decoded < total && frame->catalogue[decoded]->image.IsOk())
        ++decoded;
    EXPECT_GT(decoded, 0u);
    EXPECT_LT(decoded, total) << "the load was not stopped";
    for (size_t i = 0; i < total; ++i) {
        EXPECT_EQ(frame->catalogue[i]->image.IsOk(), i < decoded) << i;
        EXPECT_EQ(frame->catalogue[i]->id, int(i));
        EXPECT_EQ(frame->catalogue[i]->getLabel(), "photo " + std::to_string(i));
    }
    const wxString report = wxString::Format(
        total - decoded == 1 ? L"Chargement arrêté : %zu photo sur %zu n'a pas été chargée."
                             : L"Chargement arrêté : %zu photos sur %zu n'ont pas été chargées.",
        total - decoded, total);
    EXPECT_TRUE(log.has(wxLOG_Error, report)) << log.dump();
    // The stop gives one summary, with no separate report for each photo left out.
    EXPECT_EQ(log.entries.size(), 1u) << log.dump();

    // The window then works as ever: the last photo, without its picture, and
    // the first, with it.
    frame->Show(true);
    ASSERT_TRUE(yieldUntil([&] { return frame->IsShownOnScreen(); }));
    auto* list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetItemCount(), int(total));
    // The photo's details must be shown even though it has no picture.
    list->SetItemState(long(total - 1), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(yieldUntil([&] { return frame->photoPanel->photo == frame->catalogue.back().get(); }));
    EXPECT_EQ(frame->photoPanel->nomText->GetValue(), "photo " + std::to_string(total - 1));
    list->SetItemState(long(total - 1), 0, wxLIST_STATE_SELECTED);
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(yieldUntil([&] { return frame->photoPanel->photo == frame->catalogue[0].get(); }));
    frame->Destroy();
    // Destroy is carried out later by the event loop, so it gets time here before the next run
    // builds its own frame.
    settle();
}

INSTANTIATE_TEST_SUITE_P(Ways, StopTheLoad, testing::Values(Stop::button, Stop::close, Stop::escape),
                         [](const testing::TestParamInfo<Stop>& info) {
                             // The names end each test's full name, so that a failure tells which
                             // way of stopping it was.
                             return info.param == Stop::button  ? std::string("Button")
                                    : info.param == Stop::close ? std::string("Close")
                                                                : std::string("Escape");
                         });

// "Arrêter" while a picture's decoder spins: the progress window answers
// while the load waits for that picture, and the stop kills its helper;
// without it the load would wait for the helper's time limit (a minute
// here).
TEST(StopTheLoadWhileAPictureSpins, EndsTheLoadAndLeavesThatPictureOut)
{
    TempDir dir;
    writePicture("good.png", 40, 30, *wxRED);
    dir.write("spin", "PHOTOVIEWER-HOSTILE spin\n");
    // One good picture goes before the spinning one, so the progress stands at 1 while the load
    // waits for the second. The 30 after it give the stop something left to cut short.
    std::vector<std::string> imgs = {"good.png", "spin"};
    for (int i = 0; i < 30; ++i)
        imgs.push_back("good.png");
    dir.write("photos.xml", catalogueOf(imgs));
    // The usual limits are kept except the time allowed, raised to 60000 ms, so that a load that
    // ends soon was ended by the stop and not by the limit.
    setHelperLimits([](std::uint64_t grant, std::uint64_t pixels) {
        HelperLimits l = helperLimits(grant, pixels, 1);
        l.wallMs = 60000;
        return l;
    });
    const ImmediateProgress immediately;
    LogCapture log;
    wxUIActionSimulator sim;
    bool clicked = false;
    struct WhileWaiting : wxEventFilter
    {
        std::function<void(wxProgressDialog*)> act;
        int FilterEvent(wxEvent& event) override
        {
            auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
            auto* dialog = window ? dynamic_cast<wxProgressDialog*>(wxGetTopLevelParent(window)) : nullptr;
            // A value of 1 means the first photo is done and the load is held up by the spinning
            // one.
            if (dialog && dialog->IsShownOnScreen() && dialog->GetValue() == 1)
                act(dialog);
            return Event_Skip;
        }
    } stopper;
    stopper.act = [&](wxProgressDialog* dialog) {
        // The value stays at 1 while the picture spins, so the filter calls this for many events;
        // only the first may click.
        if (clicked)
            return;
        clicked = true;
        const wxRect button = dialog->FindWindow(wxID_CANCEL)->GetScreenRect();
        sim.MouseMove(button.GetPosition() + button.GetSize() / 2);
        sim.MouseClick();
    };
    // This filter does not register itself, so it is added just before the load and removed just
    // after, while it still exists.
    wxEvtHandler::AddFilter(&stopper);
    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    wxEvtHandler::RemoveFilter(&stopper);
    // The limits hold for the whole process, so they are reset for the tests that follow.
    setHelperLimits(nullptr);
    EXPECT_TRUE(clicked);
    ASSERT_EQ(frame->catalogue.size(), imgs.size());
    EXPECT_TRUE(frame->catalogue[0]->image.IsOk());
    EXPECT_FALSE(frame->catalogue[1]->image.IsOk());
    // Photos after the spinning one may or may not have been decoded by the time of the stop, so
    // those without a picture are counted wherever they stand. The number lies between 1 and 31 of
    // the 32, and the report must give exactly that number.
    size_t stopped = 0;
    for (const auto& photo : frame->catalogue)
        stopped += photo->image.IsOk() ? 0 : 1;
    EXPECT_GE(stopped, 1u);
    const wxString report = wxString::Format(
        stopped == 1 ? L"Chargement arrêté : %zu photo sur %zu n'a pas été chargée."
                     : L"Chargement arrêté : %zu photos sur %zu n'ont pas été chargées.",
        stopped, imgs.size());
    EXPECT_TRUE(log.has(wxLOG_Error, report)) << log.dump();
    EXPECT_EQ(log.entries.size(), 1u) << log.dump();
    frame->Destroy();
    settle();
}

// With no delay the first step already opens the window. The button is looked up by wxID_CANCEL,
// the id through which the stop tests find it too, and step returns true as long as nobody has
// asked to stop.
TEST(StopTheLoadButton, SaysArreter)
{
    const ImmediateProgress immediately;
    LoadProgress progress;
    EXPECT_TRUE(progress.step(0, 3, "a"));
    ASSERT_TRUE(progress.window());
    auto* button = dynamic_cast<wxButton*>(progress.window()->FindWindow(wxID_CANCEL));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetLabel(), wxString(L"Arrêter"));
    EXPECT_TRUE(button->IsShown());
}

}
