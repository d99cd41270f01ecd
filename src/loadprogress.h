#ifndef PHOTOVIEWER_LOADPROGRESS_H
#define PHOTOVIEWER_LOADPROGRESS_H

#include <chrono>
#include <cstddef>

#include <wx/string.h>

class wxProgressDialog;

// The progress window of a long catalogue load: it appears only once the
// load has lasted `delay`, and goes away with this object. Its button
// "Arrêter", its close box and Escape stop the load; once the load has
// lasted long enough to tell, it shows about how long is left.
class LoadProgress
{
public:
    static std::chrono::milliseconds delay;

    LoadProgress();
    ~LoadProgress();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // Before the photo after the `done` first of `total`: false once the
    // user has asked to stop.
    bool step(size_t done, size_t total, const wxString& label);
    // While the load waits for the picture of the last step: the window
    // shown when its delay has passed, its events answered; false once the
    // user has asked to stop.
    bool waiting();
    wxProgressDialog* window() const { return dialog; }

    // "environ 20 s restantes", rounded as a person would say it.
    static wxString timeLeftText(double seconds);

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now(), shown;
    wxProgressDialog* dialog = nullptr;
    bool stepped = false;   // the last step's figures, for waiting()
    size_t lastDone = 0, lastTotal = 0;
    wxString lastLabel;
};

#endif
