// photoviewer-held-bench: a catalogue larger than memory, as the viewer
// loads it. In the folder given (a photos.xml and its pictures): the load's
// time (readCatalogue, start-up's share that grows with the catalogue),
// the photos decoded and left out, the load's reports, the process's peak
// memory (VmHWM; the decoding helpers are measured by the cgroup around
// it), and the switching: setImage then the paint in a 1200 x 900 view for
// 40 photos spread over the catalogue, median and slowest. bench/held runs
// it under memory limits, against the same program built from another
// tree. Prints figures; passes or fails nothing.
//
//   photoviewer-held-bench FOLDER

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "imageshow.h"
#include "load/readcatalogue.h"
#include "picture/handlers.h"

namespace {

// The load's reports, printed rather than shown.
class Reports : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Message)
            std::printf("  report: %s\n", msg.utf8_str().data());
    }
};

long peakKiB()
{
    FILE* f = std::fopen("/proc/self/status", "re");
    char line[256];
    long kib = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::atol(line + 6);
    if (f)
        std::fclose(f);
    return kib;
}

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

class HeldBench : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc < 2 || !wxSetWorkingDirectory(argv[1])) {
            std::fprintf(stderr, "usage: photoviewer-held-bench FOLDER\n");
            return false;
        }
        return true;
    }

    // The measures, in place of the event loop: a run that ends here exits
    // with 0, where an OnInit that returns false exits with -1 (255).
    int OnRun() override
    {
        registerImageHandlers();
        delete wxLog::SetActiveTarget(new Reports);
        Catalogue catalogue;
        const auto started = std::chrono::steady_clock::now();
        readCatalogue("photos.xml", catalogue);
        const double load = secondsSince(started);
        wxLog::FlushActive();
        size_t shown = 0;
        double pixels = 0;
        for (const auto& photo : catalogue)
            if (photo->image.IsOk()) {
                ++shown;
                pixels += double(photo->image.GetWidth()) * photo->image.GetHeight();
            }
        std::printf("  photos %zu, with a picture %zu (%.0f MB of pixels held)\n", catalogue.size(), shown,
                    pixels * 3 / 1e6);
        // The pictures the helpers hand over as memfd mappings are resident
        // in the helpers' memfds and count here only once read (shown).
        std::printf("  load %.2f s, peak resident memory of the viewer %.0f MB\n", load, peakKiB() / 1024.0);

        auto* frame = new wxFrame(nullptr, wxID_ANY, "held", wxPoint(0, 0), wxSize(1200, 900));
        auto* view = new imageShow(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        for (int i = 0; i < 20; ++i)
            wxYield();
        std::vector<double> times;
        const size_t step = std::max<size_t>(1, catalogue.size() / 40);
        for (size_t i = 0; i < catalogue.size(); i += step) {
            const auto t = std::chrono::steady_clock::now();
            view->setImage(&catalogue[i]->image);
            view->Update();
            times.push_back(secondsSince(t) * 1000);
        }
        std::sort(times.begin(), times.end());
        if (!times.empty())
            std::printf("  switching: median %.1f ms, slowest %.1f ms over %zu photos\n",
                        times[times.size() / 2], times.back(), times.size());
        view->forgetPictures();
        frame->Destroy();
        return 0;
    }
};

}

wxIMPLEMENT_APP(HeldBench);
