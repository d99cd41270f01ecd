#include "loadprogress.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <wx/button.h>
#include <wx/progdlg.h>

// A label may be a megabyte long; the window measures its text at each
// update, so it shows the start.
static wxString startOf(const wxString& text, size_t length)
{
    return text.length() <= length ? text : text.Left(length) + L"…";
}

std::chrono::milliseconds LoadProgress::delay(1000);

LoadProgress::LoadProgress() = default;

LoadProgress::~LoadProgress()
{
    // Deleted here, not left to Destroy(): the window made its own event
    // loop the active one when it came (the load runs before the main
    // loop), and must go while that loop is still the active one. Put off
    // to the next idle time, its destruction would run inside the log
    // window's modal loop, which fails the framework's check that the
    // active loop was not changed.
    delete dialog;
}

wxString LoadProgress::timeLeftText(double seconds)
{
    long n;
    const wchar_t* unit;
    if (seconds < 57.5) {
        // Tens of seconds by fives: the estimate is not finer than that.
        n = seconds < 10 ? std::lround(std::max(seconds, 1.0)) : std::lround(seconds / 5) * 5;
        unit = L"s";
    } else if (seconds < 3570) {
        n = std::max(1L, std::lround(seconds / 60));
        unit = L"min";
    } else {
        const long minutes = std::lround(seconds / 60);
        if (minutes % 60 != 0)
            return wxString::Format(L"environ %ld h %ld min restantes", minutes / 60, minutes % 60);
        n = minutes / 60;
        unit = L"h";
    }
    return wxString::Format(n == 1 ? L"environ %ld %ls restante" : L"environ %ld %ls restantes", n,
                            unit);
}

bool LoadProgress::waiting()
{
    if (!stepped)
        return true;
    const wxString label = lastLabel;
    return step(lastDone, lastTotal, label);
}

bool LoadProgress::step(size_t done, size_t total, const wxString& label)
{
    stepped = true;
    lastDone = done;
    lastTotal = total;
    lastLabel = label;
    const Clock::time_point now = Clock::now();
    if (!dialog) {
        if (now - start < delay)
            return true;
        dialog = new wxProgressDialog(wxString(L"Chargement des photos…"), wxEmptyString,
                                      int(std::min<size_t>(total, INT_MAX)), nullptr,
                                      wxPD_AUTO_HIDE | wxPD_SMOOTH | wxPD_CAN_ABORT);
        // The framework's stop button is GTK's stock "Cancel"; this one stops
        // the load, the photos decoded so far stay.
        if (auto* stop = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL))) {
            stop->SetLabel(wxString(L"Arrêter"));
            stop->SetFocus();   // Escape and Return go to the window
            dialog->Fit();
        }
    } else if (now - shown < std::chrono::milliseconds(50)) {
        return !dialog->WasCancelled();   // every update yields to the event loop: keep them few
    }
    shown = now;
    wxString count = wxString::Format("%zu / %zu", done + 1, total);
    // The rate so far, once two seconds and one photo tell it.
    const std::chrono::duration<double> elapsed = now - start;
    if (done != 0 && elapsed.count() >= 2)
        count += L" — " + timeLeftText(elapsed.count() / double(done) * double(total - done));
    return dialog->Update(int(std::min<size_t>(done, INT_MAX)),
                          count + "\n" + startOf(label, 60));
}
