// Pictures whose headers lie about their size, decoded through the viewer's
// own path with every allocation counted: the memory check admits at least
// what the decoder then takes, and a lie too large for the memory left is
// counted with the memory report, never decoded.
//
// A program of its own, without a display, because it counts the process's
// allocations by standing in for malloc and its kin.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <malloc.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include "budgetfeed.h"
#include "load/loadpicture.h"
#include "load/readcatalogue.h"
#include "memory/budget.h"
#include "picture/handlers.h"

// Every byte the process holds from the allocator, and the most it held
// since the count was last reset.
namespace {
// Atomic because several threads may allocate at once. Their constant initial values are in place
// before dynamic initialisation, so allocations made ahead of main are counted too.
std::atomic<int64_t> held{0};
std::atomic<int64_t> most{0};

// Counts the usable size, not the size asked for, so that gave() can later take off the same
// figure. If another thread moves the peak first, compare_exchange_weak reloads seen, and the loop
// ends once seen is at least now. A failed allocation counts for nothing.
void took(void* p)
{
    if (!p)
        return;
    const int64_t now = held += int64_t(malloc_usable_size(p));
    int64_t seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
}

// Must run before the block goes back to the allocator, since the size is read from the live
// block.
void gave(void* p)
{
    if (p)
        held -= int64_t(malloc_usable_size(p));
}
}

extern "C" {
void* __libc_malloc(size_t);   // NOLINT(bugprone-reserved-identifier): glibc's own allocator
void* __libc_calloc(size_t, size_t);   // NOLINT(bugprone-reserved-identifier): glibc's own allocator
void* __libc_realloc(void*, size_t);   // NOLINT(bugprone-reserved-identifier): glibc's own allocator
void* __libc_memalign(size_t, size_t);   // NOLINT(bugprone-reserved-identifier): glibc's own allocator
void __libc_free(void*);   // NOLINT(bugprone-reserved-identifier): glibc's own allocator

void* malloc(size_t n)
{
    void* p = __libc_malloc(n);
    took(p);
    return p;
}
void* calloc(size_t n, size_t size)
{
    void* p = __libc_calloc(n, size);
    took(p);
    return p;
}
void* realloc(void* old, size_t n)
{
    // The old size is read first, as the block may be gone after the call. A null result with n ==
    // 0 means the block was freed, so its size comes off; with another n the old block is still
    // alive and the count stands.
    const int64_t before = old ? int64_t(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p) {
        held -= before;
        took(p);
    } else if (n == 0) {
        held -= before;
    }
    return p;
}
void free(void* p)
{
    gave(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n)
{
    void* p = __libc_memalign(alignment, n);
    took(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n)
{
    return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n)
{
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n)
{
    return memalign(4096, n);
}
}

namespace {

// Makes itself the active log target for as long as it lives, then puts the earlier one back, so
// nested instances must end in the reverse order of their making.
class Messages : public wxLog
{
public:
    Messages() : previous(wxLog::SetActiveTarget(this)) {}
    ~Messages() override { wxLog::SetActiveTarget(previous); }
    std::vector<wxString> texts;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Lower levels are graver: errors and warnings are kept, plain messages dropped.
        if (level <= wxLOG_Warning)
            texts.push_back(msg);
    }

private:
    wxLog* previous;
};

// The liars, written afresh by their script into a folder of their own.
class Liars : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new wxString(wxFileName::CreateTempFileName("liars"));
        // The name comes with an empty file that reserves it; the file has to go before a folder
        // can bear that name.
        wxRemoveFile(*folder);
        const wxString command = wxString::Format(
            "python3 %s/tests/memory/make-liars %s", PHOTOVIEWER_SOURCE_DIR, *folder);
        ASSERT_EQ(std::system(command.utf8_str()), 0) << command;
    }
    static void TearDownTestSuite()
    {
        wxFileName::Rmdir(*folder, wxPATH_RMDIR_RECURSIVE);
        delete folder;
    }
    static wxString file(const char* name) { return *folder + "/liar-" + name; }
    static wxString* folder;
};
wxString* Liars::folder = nullptr;

// What the memory check admits for the file at `path`.
DecodeNeed admitted(const wxString& path)
{
    wxFile file(path);
    PictureFile picture(file);
    wxBufferedInputStream stream(picture, size_t{64} * 1024);
    // Handlers are asked in their order in the list, and the first that knows the format gives the
    // need. CanRead puts the stream back where it was, so each starts from the same bytes.
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream))
            return decodeNeed(handler, picture, uint64_t(picture.GetLength()));
    }
    return {};
}

TEST_F(Liars, TheCheckAdmitsAtLeastWhatTheDecoderTakes)
{
    const struct
    {
        const char* name;
        uint32_t width, height;   // as the decoder reads them
        bool decoded;
    } cases[] = {
        {"gif-screen-1x1-frame-small.gif", 3000, 3000, true},
        {"tiff-sshort-size-small.tif", 2000, 2000, true},
        {"tiff-one-tile-small.tif", 1, 1, true},
    };
    const BudgetFeed plenty(MemoryRoom{});
    for (const auto& c : cases) {
        const DecodeNeed need = admitted(file(c.name));
        EXPECT_EQ(need.width, c.width) << c.name;
        EXPECT_EQ(need.height, c.height) << c.name;
        const Messages log;
        wxImage image;
        // The peak starts again from what is already held, so the difference below is what the
        // load adds. The check has run by now, and its own allocations stay out of the figure.
        most = held.load();
        const int64_t start = most;
        const PictureLoad result = loadPicture(image, file(c.name));
        const int64_t peak = most - start;
        EXPECT_EQ(result, c.decoded ? PictureLoad::decoded : PictureLoad::failed) << c.name;
        EXPECT_LE(peak, int64_t(need.bytes)) << c.name;
        // Shifting by 20 gives whole mebibytes, rounded down: 27,000,000 bytes would read 25.
        RecordProperty(c.name, std::to_string(need.bytes >> 20) + " MB admitted, decoder peak " +
                                   std::to_string(peak >> 20) + " MB");
    }
}

// Sound pictures of each format the libraries read, written by the
// framework's encoders: the same holds (GIF, whose encoder wants a
// palette, is the liar's own format above).
TEST_F(Liars, TheCheckAdmitsAtLeastWhatTheDecoderTakesOfSoundPictures)
{
    const BudgetFeed plenty(MemoryRoom{});
    const struct
    {
        const char* name;
        wxBitmapType type;
        bool alpha;
    } cases[] = {
        {"sound.jpg", wxBITMAP_TYPE_JPEG, false}, {"sound.png", wxBITMAP_TYPE_PNG, false},
        {"alpha.png", wxBITMAP_TYPE_PNG, true},   {"sound.tif", wxBITMAP_TYPE_TIFF, false},
        {"alpha.tif", wxBITMAP_TYPE_TIFF, true},
    };
    for (const auto& c : cases) {
        wxImage picture(1500, 1000);
        // The casts keep the low eight bits, so the ramps wrap: at x = 37, 37 * 7 = 259 becomes 3.
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1500; ++x)
                picture.SetRGB(x, y, (unsigned char)(x * 7), (unsigned char)(y * 3), 40);
        if (c.alpha) {
            // Without an argument SetAlpha allocates the channel itself; the byte set to 3 makes
            // sure that at least one pixel is not opaque.
            picture.SetAlpha();
            picture.GetAlpha()[0] = 3;
        }
        const wxString path = *folder + "/" + c.name;
        {
            // Keeps the encoder's messages out of the test output; the block ends it before the
            // next Messages is made.
            const Messages quiet;
            ASSERT_TRUE(picture.SaveFile(path, c.type)) << c.name;
        }
        const DecodeNeed need = admitted(path);
        EXPECT_EQ(need.width, 1500u) << c.name;
        EXPECT_EQ(need.height, 1000u) << c.name;
        const Messages log;
        wxImage image;
        most = held.load();
        const int64_t start = most;
        EXPECT_EQ(loadPicture(image, path), PictureLoad::decoded) << c.name;
        const int64_t peak = most - start;
        EXPECT_LE(peak, int64_t(need.bytes)) << c.name;
        RecordProperty(c.name, std::to_string(need.bytes >> 20) + " MB admitted, decoder peak " +
                                   std::to_string(peak >> 20) + " MB");
    }
}

TEST_F(Liars, TooLargeForTheMemoryLeftTheyAreCountedAndNotDecoded)
{
    for (const char* name : {"gif-screen-1x1-frame.gif", "tiff-sshort-size.tif", "tiff-one-tile.tif"}) {
        const wxString catalogue = *folder + "/photos.xml";
        {
            // The block closes the stream, so the whole catalogue is on disk before it is read.
            wxFFileOutputStream out(catalogue);
            const wxString xml = wxString::Format("<photos><photo><nom>x</nom><img>%s</img></photo></photos>",
                                                  file(name));
            out.Write(xml.utf8_str().data(), xml.utf8_str().length());
        }
        MemoryRoom room;
        // Sets the limit 512 MiB, or 536,870,912 bytes, above the reserve.
        room.cgroup = MemoryBudget::reserve.memory + (uint64_t{512} << 20);
        const BudgetFeed feed(room);
        const Messages log;
        most = held.load();
        const int64_t start = most;
        Catalogue photos;
        // A picture refused for want of memory does not fail the catalogue: the record stays,
        // without its image.
        ASSERT_TRUE(readCatalogue(catalogue, photos));
        ASSERT_EQ(photos.size(), 1u);
        EXPECT_FALSE(photos[0]->image.IsOk()) << name;
        EXPECT_EQ(log.texts, std::vector<wxString>{
                                 wxString(L"Mémoire insuffisante : 1 photo sur 1 n'a pas été chargée.")})
            << name;
        EXPECT_LT(most - start, int64_t{64} << 20) << name;   // nothing of the picture was made
    }
}

}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer init(argc, argv);
    if (!init.IsOk())
        return 2;
    // admitted() walks wxImage's handler list, so the list has to be filled before the tests run.
    registerImageHandlers();
    return RUN_ALL_TESTS();
}
