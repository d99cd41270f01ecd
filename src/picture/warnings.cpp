#include "picture/warnings.h"

#include <wx/log.h>
#include <wx/thread.h>

bool isBenignDecoderWarning(const wxString& message)
{
    // libpng 1.6's wording, after the chunk's name ("iCCP: ...").
    static const char* const benign[] = {
        "known incorrect sRGB profile",
        "out-of-date sRGB profile with no signature",
        "Not recognizing known sRGB profile that has been edited",
        "cHRM chunk does not match sRGB",
        "gAMA chunk does not match sRGB",
        "gamma value does not match sRGB",
    };
    for (const char* text : benign)
        if (message.find(text) != wxString::npos)
            return true;
    return false;
}

namespace {
// BenignWarningScopes alive on this thread: pictures are decoded on several.
thread_local int scopes = 0;

// The target reports of this thread go to first, and its replacement.
wxLog* activeTarget()
{
    return wxLog::GetActiveTarget();
}

void setActiveTarget(wxLog* target)
{
    if (wxThread::IsMain())
        wxLog::SetActiveTarget(target);
    else
        wxLog::SetThreadActiveTarget(target);
}
}

// Passes every record and flush on to the target it was put in front of.
class BenignWarningFilter : public wxLog
{
public:
    BenignWarningFilter(wxLog* next, bool owns) : next(next), owns(owns) {}
    ~BenignWarningFilter() override
    {
        if (owns)
            delete next;
    }
    BenignWarningFilter(const BenignWarningFilter&) = delete;
    BenignWarningFilter& operator=(const BenignWarningFilter&) = delete;

    wxLog* target() const { return next; }

    void Flush() override
    {
        wxLog::Flush();
        if (next)
            next->Flush();
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (scopes > 0 && level == wxLOG_Warning && isBenignDecoderWarning(msg))
            return;
        if (next)
            next->LogRecord(level, msg, info);
    }

private:
    wxLog* next;
    bool owns;
};

namespace {
BenignWarningFilter* installed = nullptr;
}

void installBenignWarningFilter()
{
    wxLog* active = wxLog::GetActiveTarget();
    if (installed || !active)
        return;
    // The framework deletes the active target at exit; the filter deletes
    // the one it stands in front of.
    installed = new BenignWarningFilter(active, true);
    wxLog::SetActiveTarget(installed);
}

BenignWarningScope::BenignWarningScope()
{
    ++scopes;
    wxLog* active = activeTarget();
    if (active && active != installed) {
        own = new BenignWarningFilter(active, false);
        setActiveTarget(own);
    }
}

BenignWarningScope::~BenignWarningScope()
{
    --scopes;
    if (own) {
        // Put back what was active, unless it was changed meanwhile.
        if (activeTarget() == own)
            setActiveTarget(own->target());
        delete own;
    }
}
