/*
 * Builds the main window once in the given directory with the given thread count, turns the time
 * points the frame recorded into milliseconds from its own start, and destroys it.
 */
#include "startoverlap.h"

#include <cstdlib>
#include <string>

#include <wx/utils.h>

#include "main.h"

bool measureStartOverlap(const wxString& dir, std::size_t threads, StartOverlap& out)
{
    const wxString before = wxGetCwd();
    wxSetWorkingDirectory(dir);
    setenv("PHOTOVIEWER_THREADS", std::to_string(threads).c_str(), 1);
    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    unsetenv("PHOTOVIEWER_THREADS");
    wxSetWorkingDirectory(before);
    const MyFrame::StartTimes& t = frame->startTimes;
    const auto ms = [&t](MyFrame::StartTimes::Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - t.begun).count();
    };
    // A time point still at zero since the epoch was not set, so no picture was begun.
    const bool begun = t.decodingBegun.time_since_epoch().count() != 0;
    out.handlersRegistered = ms(t.handlersRegistered);
    out.catalogueRead = ms(t.catalogueRead);
    out.decodingBegun = ms(t.decodingBegun);
    out.contentBuilt = ms(t.contentBuilt);
    out.loaded = ms(t.loaded);
    out.built = ms(t.built);
    frame->Destroy();
    return begun;
}
