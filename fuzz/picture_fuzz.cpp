// Feeds arbitrary bytes to the viewer's picture decoding as a picture file:
// the handler that claims the content, the picture stream and the decoder,
// as a photo of the catalogue is decoded.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "catalogue/path.h"
#include "load/loadpicture.h"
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
