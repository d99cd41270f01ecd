// Decodes each picture file named on the command line, or each file under
// each folder named, through the viewer's own path (its handlers, its
// picture stream, its decoders), with no display: for running the decoders
// under a memory checker. Prints a line per file and one per report; the exit status is
// non-zero only when the program could not start.

#include <cstdio>
#include <string>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "load/loadpicture.h"
#include "picture/handlers.h"

namespace {

// Counts and prints what the decoders report.
class Counter : public wxLog
{
public:
    int reports = 0;

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        ++reports;
        std::printf("  %s\n", static_cast<const char*>(msg.utf8_str()));
    }
};

void decode(const wxString& path, Counter& log)
{
    const int before = log.reports;
    wxImage image;
    loadPicture(image, path);
    std::printf("%s: %s, %d report(s)\n", static_cast<const char*>(path.utf8_str()),
                image.IsOk() ? static_cast<const char*>(
                                   wxString::Format("%dx%d", image.GetWidth(), image.GetHeight())
                                       .utf8_str())
                             : "no picture",
                log.reports - before);
}

}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    if (!init.IsOk()) {
        std::fprintf(stderr, "decode-check: cannot start the framework\n");
        return 2;
    }
    auto* log = new Counter;
    delete wxLog::SetActiveTarget(log);
    registerImageHandlers();

    for (int i = 1; i < argc; ++i) {
        const wxString arg = wxString::FromUTF8(argv[i]);
        if (!wxDirExists(arg)) {
            decode(arg, *log);
            continue;
        }
        wxArrayString files;
        wxDir::GetAllFiles(arg, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        files.Sort();
        for (const wxString& file : files)
            decode(file, *log);
    }
    wxLog::SetActiveTarget(nullptr);
    delete log;
    return 0;
}
