#ifndef PHOTOVIEWER_LOAD_DECODECLIENT_H
#define PHOTOVIEWER_LOAD_DECODECLIENT_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/file.h>
#include <wx/image.h>
#include <wx/string.h>

#include "load/holdplan.h"
#include "load/loadcontext.h"

// What became of one open picture file given to the decoding.
struct FileDecode
{
    PictureLoad outcome = PictureLoad::failed;
    wxBitmapType type = wxBITMAP_TYPE_INVALID;   // the claiming handler's, if any
    bool helperLost = false;   // the helper died, was killed or ran past a limit
    // The picture's size as its header gives it (0 x 0 when not read).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Its upright size at full size when it was decoded at a smaller scale
    // for the box it is held within; 0 x 0 at full size.
    HoldBox full;
};

// The one routine every picture is decoded through. Hands the open file
// `file` (named `path` in reports) to a decoding helper of this thread's
// (photoviewer-decode, sandboxed, one per thread that decodes, long-lived),
// which claims it with the first handler, tells its need, decodes it once
// `context` grants that need, finishes it and hands the picture back. The
// picture's reports reach the context in order, as if raised here; the
// context's verdict drops those of a decoding that ran out of memory. A
// helper that dies, is killed, runs past its limits or is stopped by the
// context's keepGoing leaves the picture empty with one report (left out
// for memory, unreported, when memory was its limit; unreported when it was
// stopped), and is replaced.
//
// `stderrFd`, when not negative, is the helper's standard error for this
// picture (the maker's capture of what libraries print themselves).
//
// `within`, when not empty, is the box the picture is to be held within:
// a decoder that can decodes it directly at the smallest scale still at
// least that size (decodeOpenFile), its need at that scale asked of the
// context, and tells its full size in `full`; the caller reduces it.
//
// With PHOTOVIEWER_DECODE=in-process in the environment the same steps run
// in this process instead: for measuring the helper's cost against them,
// and for the tools that watch the decoders from inside (valgrind, the
// allocation counting of the liar tests, the fuzzer's coverage).
FileDecode decodePictureFile(wxImage& image, wxFile& file, const wxString& path, LoadContext& context,
                             int stderrFd = -1, const HoldBox& within = HoldBox());

// Whether a helper's large planes are copied out of its own memory into
// huge-page buffers of this process (the default, where the system lets it
// read the helper's memory), or handed over as memfds this process maps.
// The copy is the faster, but for a moment a picture is there twice, and
// each helper keeps its blocks for its next picture: in a catalogue held
// partly reduced, whose photos take the room to its end, that memory
// (counted with the viewer's in a memory cgroup) is what the last photos
// lack, so the load hands over by memfds then.
void setDecodeHandOverByCopy(bool copy);

// Starts helpers until `count` are waiting, without waiting for them to be
// ready: while the windows are built, so that the load's first pictures do
// not wait for their helpers' start (about 30 ms each).
void startDecodeHelpers(std::size_t count);

// Ends the helpers no decoding uses: after a load, which the viewer makes
// once; the next decoding starts one again.
void endIdleDecodeHelpers();

// Whether pictures are decoded in this process (PHOTOVIEWER_DECODE=in-process).
bool decodingInProcess();

// The limits a helper decodes one picture under, from what it was granted.
struct HelperLimits
{
    // cppcheck-suppress unusedStructMember ; read in the .cpp
    std::uint64_t addressSpace;   // bytes beyond the helper's own size when idle
    // cppcheck-suppress unusedStructMember
    std::uint64_t cpuSeconds;     // CPU time of all its threads
    // cppcheck-suppress unusedStructMember
    int wallMs;                   // time from the grant to the picture
};

// The fixed working allowance above a picture's grant: the codec
// libraries' state, their threads' stacks and the allocator's arenas.
constexpr std::uint64_t helperWorkingAllowance = std::uint64_t{384} << 20;

// The limits of a picture granted `grant` bytes, of `pixels` pixels (0 when
// unknown); `slowdown` multiplies the times (a sanitizer build's).
HelperLimits helperLimits(std::uint64_t grant, std::uint64_t pixels, unsigned slowdown);

// Replaces the limits every helper decodes under (a test's, so that a
// picture that spins is stopped within a second); an empty function puts
// helperLimits back.
using HelperLimitsSource = std::function<HelperLimits(std::uint64_t grant, std::uint64_t pixels)>;
void setHelperLimits(HelperLimitsSource source);

#endif
