// A decoded picture crossing from its helper to the viewer: read from the
// helper's memory where the system lets the viewer read it, in memfds where
// it does not, the same pixels and alpha either way as the decoding makes
// in this process; a plane the helper cannot give, and the blocks a helper
// keeps for its next picture under the limits of that picture's grant.
// A program of its own, without a display.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/uio.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "load/decodeclient.h"
#include "load/decodecore.h"
#include "load/helpermemory.h"
#include "load/loadpicture.h"
#include "picture/handlers.h"
#include "drawnpictures.h"
#include "reportlog.h"

namespace {

// Stand-ins for the system's call: counted and passed on, refused, or
// refused beyond the helper's first word (a helper that names memory it
// does not have).
std::atomic<int> reads{0};
int refusal = 0;

ssize_t counted(pid_t pid, const iovec* local, unsigned long n, const iovec* remote, unsigned long m,
                unsigned long flags)
{
    ++reads;
    return process_vm_readv(pid, local, n, remote, m, flags);
}

ssize_t refused(pid_t, const iovec*, unsigned long, const iovec*, unsigned long, unsigned long)
{
    ++reads;
    errno = refusal;
    return -1;
}

ssize_t probeOnly(pid_t pid, const iovec* local, unsigned long n, const iovec* remote, unsigned long m,
                  unsigned long flags)
{
    if (local[0].iov_len > sizeof(std::uint64_t)) {
        errno = EFAULT;
        return -1;
    }
    return process_vm_readv(pid, local, n, remote, m, flags);
}

// The stand-in for this test's helpers, which start afresh with it; the
// system's call put back after.
class Reader
{
public:
    explicit Reader(HelperMemoryRead read)
    {
        endIdleDecodeHelpers();
        reads = 0;
        setHelperMemoryRead(read);
    }
    ~Reader()
    {
        endIdleDecodeHelpers();
        setHelperMemoryRead(nullptr);
    }
};

}

// Each way a picture crosses, with the pixels this process makes of it: a
// JPEG whose pixels take a block of their own (18 MB), a PNG whose alpha
// does too (9 MB, beside 27 MB of colour), a small PNG sent on the socket.
// Read from the helper, the viewer's reads are the helper's first word and
// each large plane; refused (another user's process, a kernel without the
// call), or memfds asked, the probe alone, and the planes come in memfds.
TEST(Handover, ThePixelsAreTheSameHoweverTheyCross)
{
    const Folder folder("/tmp/handover-test-XXXXXX");
    struct Picture
    {
        wxString path;
        int largePlanes;
        bool alpha;
    };
    // The alpha: a second picture of noise, grey.
    const std::string alpha = "\\( -size %s xc: +noise Random -colorspace gray \\) -alpha off "
                              "-compose copy_opacity -composite";
    const auto withAlpha = [&](const char* size) {
        std::string operators = std::string("-size ") + size + " xc: +noise Random " + alpha;
        operators.replace(operators.find("%s"), 2, size);
        return operators;
    };
    const Picture pictures[] = {
        {drawn(folder, "noise.jpg", "-size 3000x2000 xc: +noise Random -quality 92"), 1, false},
        {drawn(folder, "alpha.png", withAlpha("3000x3000")), 2, true},
        {drawn(folder, "small.png", withAlpha("40x30")), 0, true}};
    for (const Picture& p : pictures)
        ASSERT_FALSE(p.path.empty());
    struct Way
    {
        const char* name;
        HelperMemoryRead read;
        int refusal;
        bool fromHelper;
        bool copy;   // setDecodeHandOverByCopy: false for a catalogue held partly reduced
    };
    const Way ways[] = {{"read", counted, 0, true, true}, {"EPERM", refused, EPERM, false, true},
                        {"ENOSYS", refused, ENOSYS, false, true},
                        {"memfds asked", counted, 0, false, false}};
    for (const Way& way : ways) {
        for (const Picture& p : pictures) {
            const wxImage want = decodedHere(p.path);
            ASSERT_TRUE(want.IsOk()) << p.path;
            ASSERT_EQ(want.HasAlpha(), p.alpha) << p.path;
            refusal = way.refusal;
            const Reader reader(way.read);
            setDecodeHandOverByCopy(way.copy);
            wxImage got;
            EXPECT_EQ(loadPicture(got, p.path), PictureLoad::decoded) << way.name << " " << p.path;
            setDecodeHandOverByCopy(true);
            EXPECT_TRUE(samePixels(got, want)) << way.name << " " << p.path;
            EXPECT_EQ(reads.load(), way.fromHelper ? 1 + p.largePlanes : 1) << way.name << " " << p.path;
        }
    }
}

// A helper that names a plane the viewer cannot read in full: the picture
// is left out once, in the framework's words, and the next one decodes.
TEST(Handover, APlaneThatCannotBeReadLeavesThePictureOutAndTheNextDecodes)
{
    const Folder folder("/tmp/handover-test-XXXXXX");
    const wxString large = drawn(folder, "large.jpg", "-size 3000x2000 xc: +noise Random");
    const wxString small = drawn(folder, "small.jpg", "-size 64x48 xc: +noise Random");
    ASSERT_FALSE(large.empty());
    ASSERT_FALSE(small.empty());
    const Reader reader(probeOnly);
    Reports log;
    wxImage lost, next;
    EXPECT_EQ(loadPicture(lost, large), PictureLoad::failed);
    EXPECT_FALSE(lost.IsOk());
    const std::vector<std::string> want = {"Failed to load image from file \"" + large.ToStdString() + "\"."};
    EXPECT_EQ(log.texts, want);
    EXPECT_EQ(loadPicture(next, small), PictureLoad::decoded);
    EXPECT_TRUE(samePixels(next, decodedHere(small)));
}

// A picture that decodes in a fresh helper under a limit that holds its
// colour and little beside decodes as well in a helper that decoded a
// smaller one before: the first picture's block, kept for the next, gives
// way rather than taking the room. Each is what this process makes of it.
TEST(Handover, TheBlocksAHelperKeepsGiveWayToTheNextPicturesLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator stands in for the helper's, which keeps the blocks";
#endif
    const Folder folder("/tmp/handover-test-XXXXXX");
    const wxString first = drawn(folder, "first.jpg", "-size 4000x3000 xc: +noise Random");
    const wxString second = drawn(folder, "second.jpg", "-size 4400x3400 xc: +noise Random");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // 8 MB beside the colour (rounded up to 16 MB): less than the first
    // picture's 36 MB block beside the second's.
    setHelperLimits([](std::uint64_t grant, std::uint64_t pixels) {
        HelperLimits l = helperLimits(grant, pixels, 1);
        l.addressSpace = pixels * 3 + (std::uint64_t{8} << 20);
        return l;
    });
    {
        const Reader fresh(counted);
        wxImage alone;
        EXPECT_EQ(loadPicture(alone, second), PictureLoad::decoded);
    }
    const Reader reader(counted);
    for (const wxString& path : {first, second}) {
        wxImage got;
        EXPECT_EQ(loadPicture(got, path), PictureLoad::decoded) << path;
        EXPECT_TRUE(samePixels(got, decodedHere(path))) << path;
    }
    // The probe once, a plane each: the one helper served both.
    EXPECT_EQ(reads.load(), 3);
    setHelperLimits(nullptr);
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
