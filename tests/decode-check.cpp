// Decodes each picture file named on the command line, or each file under
// each folder named, through the viewer's own path (its handlers, its
// picture stream, its decoders), with no display: for running the decoders
// under a memory checker. Prints a line per file and one per report; the exit status is
// non-zero only when the program could not start. With --need first, also
// the memory our own readers' header pass gives the memory check, to set
// against the process's real peak (/usr/bin/time -v).

#include <cstdint>
#include <cstdio>
#include <string>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/wfstream.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "load/loadpicture.h"
#include "picture/handlers.h"
#include "picture/metadata/metadata.h"
#include "picture/size/sized.h"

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

bool printNeed = false;

// What the handler that claims the file tells the memory check, when it
// is one of ours.
void need(const wxString& path)
{
    wxFile file(path);
    if (!file.IsOpened())
        return;
    wxFileInputStream stream(file);
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (!handler->CanRead(stream))
            continue;
        if (auto* sized = dynamic_cast<SizedImageHandler*>(handler)) {
            const DecodeNeed n = sized->readNeed(FileSource(file.fd()), std::uint64_t(file.Length()));
            std::printf("%s: %ux%u, need %.1f MB\n", static_cast<const char*>(path.utf8_str()),
                        n.width, n.height, double(n.bytes) / 1e6);
        }
        return;
    }
}

void decode(const wxString& path, Counter& log)
{
    if (printNeed)
        need(path);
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

    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--need") {
        printNeed = true;
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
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
