#include "loadprogress.h"

#include <algorithm>
#include <climits>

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
    if (dialog) {
        dialog->Hide();   // now: destruction waits for the next idle time
        dialog->Destroy();
    }
}

void LoadProgress::step(size_t done, size_t total, const wxString& label)
{
    const Clock::time_point now = Clock::now();
    if (!dialog) {
        if (now - start < delay)
            return;
        dialog = new wxProgressDialog(wxString(L"Chargement des photos…"), wxEmptyString,
                                      int(std::min<size_t>(total, INT_MAX)), nullptr,
                                      wxPD_AUTO_HIDE | wxPD_SMOOTH);
    } else if (now - shown < std::chrono::milliseconds(50)) {
        return;   // every update yields to the event loop: keep them few
    }
    shown = now;
    dialog->Update(int(std::min<size_t>(done, INT_MAX)),
                   wxString::Format("%zu / %zu\n%s", done + 1, total, startOf(label, 60)));
}

