#ifndef PHOTOVIEWER_LOADPROGRESS_H
#define PHOTOVIEWER_LOADPROGRESS_H

#include <chrono>
#include <cstddef>

#include <wx/string.h>

class wxProgressDialog;

// The progress window of a long catalogue load: it appears only once the
// load has lasted `delay`, and goes away with this object.
class LoadProgress
{
public:
    static std::chrono::milliseconds delay;

    LoadProgress();
    ~LoadProgress();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    void step(size_t done, size_t total, const wxString& label);
    wxProgressDialog* window() const { return dialog; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now(), shown;
    wxProgressDialog* dialog = nullptr;
};

#endif
