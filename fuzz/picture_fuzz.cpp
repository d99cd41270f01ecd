// Feeds arbitrary bytes to the viewer's picture decoding as a picture file:
// the handler that claims the content, the picture stream and the decoder,
// as a photo of the catalogue is decoded. Bytes that start as a PNG are
// also read by the PNG reader and by the framework's handler it stands in
// for, which must make the same picture of them.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/palette.h>

#include "catalogue/path.h"
#include "load/loadpicture.h"
#include "picture/formats/png.h"
#include "picture/handlers.h"
#include "harness.h"

namespace {

void abortOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                   const wxString& msg)
{
    std::fprintf(stderr, "framework assertion: %s %s in %s at %s:%d\n",
                 static_cast<const char*>(cond.utf8_str()), static_cast<const char*>(msg.utf8_str()),
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(file.utf8_str()),
                 line);
    std::abort();
}

std::string picturePath;
volatile unsigned pixelSum;   // every pixel is read, as drawing it would

// What a handler made of the bytes, and where it left the stream.
struct Made
{
    wxImage image;
    bool ok = false;
    wxFileOffset position = 0;
};

Made readWith(wxImageHandler& handler, const unsigned char* data, size_t size)
{
    Made m;
    wxMemoryInputStream stream(data, size);
    m.ok = handler.LoadFile(&m.image, stream, true, -1);
    m.position = stream.TellI();
    return m;
}

bool samePlane(const unsigned char* a, const unsigned char* b, size_t bytes)
{
    return (!a && !b) || (a && b && std::memcmp(a, b, bytes) == 0);
}

// The PNG reader against the framework's handler: the same verdict,
// picture, alpha, mask, palette and stream position.
void comparePngReaders(const unsigned char* data, size_t size)
{
    static PngHandler ours;
    static wxPNGHandler theirs;
    const Made a = readWith(ours, data, size), b = readWith(theirs, data, size);
    if (a.ok != b.ok || a.position != b.position || a.image.IsOk() != b.image.IsOk())
        std::abort();
    if (!a.image.IsOk())
        return;
    const int w = a.image.GetWidth(), h = a.image.GetHeight();
    if (w != b.image.GetWidth() || h != b.image.GetHeight() || a.image.HasMask() != b.image.HasMask() ||
        a.image.HasAlpha() != b.image.HasAlpha())
        std::abort();
    const size_t pixels = size_t(w) * size_t(h);
    if (!samePlane(a.image.GetData(), b.image.GetData(), pixels * 3) ||
        !samePlane(a.image.GetAlpha(), b.image.GetAlpha(), pixels))
        std::abort();
    const int colours = a.image.HasPalette() ? a.image.GetPalette().GetColoursCount() : -1;
    if (colours != (b.image.HasPalette() ? b.image.GetPalette().GetColoursCount() : -1))
        std::abort();
    for (int i = 0; i < colours; ++i) {
        unsigned char p[3], q[3];
        a.image.GetPalette().GetRGB(i, &p[0], &p[1], &p[2]);
        b.image.GetPalette().GetRGB(i, &q[0], &q[1], &q[2]);
        if (std::memcmp(p, q, 3) != 0)
            std::abort();
    }
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The decoding's own steps in this process, where the fuzzer sees their
    // coverage and their crashes; the helper would hide both.
    setenv("PHOTOVIEWER_DECODE", "in-process", 1);
    static wxInitializer framework;
    wxSetAssertHandler(abortOnAssert);
    registerImageHandlers();
    wxLog::EnableLogging(false);
    makeRunsRepeatable();
    // The picture is written at each run, in memory where the system has it.
    picturePath = makeWorkFolder("picture-fuzz", {"picture"}) + "/picture";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const int fd = open(picturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || close(fd) != 0)
        std::abort();

    if (size >= 4 && std::memcmp(data, "\x89PNG", 4) == 0)
        comparePngReaders(data, size);

    wxImage image;
    const wxString path = wxString::FromUTF8(picturePath);
    LoadContext context(repeatableBudget());
    loadPicture(image, path, foreignFoldersOf({path}), context);
    if (image.IsOk()) {
        // A picture that is made has a size and pixels for all of it.
        if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || !image.GetData())
            std::abort();
        const size_t bytes = size_t(image.GetWidth()) * size_t(image.GetHeight()) * 3;
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; ++i)
            sum += image.GetData()[i];
        if (image.HasAlpha())
            sum += image.GetAlpha()[size_t(image.GetWidth()) * size_t(image.GetHeight()) - 1];
        pixelSum = sum;
    }
    return 0;
}
