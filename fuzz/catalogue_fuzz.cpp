// Feeds arbitrary bytes to the catalogue loader as photos.xml, and to the
// maker's check of it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "catalogue/check.h"
#include "load/readcatalogue.h"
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

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer framework;
    wxSetAssertHandler(abortOnAssert);
    registerImageHandlers();
    wxLog::EnableLogging(false);
    makeRunsRepeatable();
    // Work in a folder of our own, holding a few files (not pictures) that
    // paths of another machine can be read to: a camera's name at the top
    // and in a folder, and two names the same but for case.
    const std::string folder = makeWorkFolder(
        "catalogue-fuzz", {"photos.xml", "IMG_0001.jpg", "2023/IMG_0001.jpg", "Plage.png", "plage.PNG"});
    if (chdir(folder.c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    FILE* out = std::fopen("photos.xml", "wb");
    if (!out)
        std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    Catalogue catalogue;
    // Each picture decoded as it is taken: a worker's pace would show in
    // the counts the fuzzer is steered by.
    const bool loaded = readCatalogue("photos.xml", catalogue, 0, repeatableBudget());
    if (!loaded && !catalogue.empty())
        std::abort();   // a failed load must leave nothing behind
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i]->id != static_cast<int>(i))
            std::abort();   // order numbers follow document order

    // The check finds a fault in every catalogue the viewer cannot read.
    const std::vector<CatalogueFault> faults = checkCatalogue("photos.xml", wxString());
    if (!loaded && faults.empty())
        std::abort();
    return 0;
}
