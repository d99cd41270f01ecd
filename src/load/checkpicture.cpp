/*
 * Decodes one picture through the load's own function and turns the outcome and the log reports
 * raised on the way into a verdict. A temporary log target gathers the reports and gives the
 * previous target back when its block ends.
 */
#include "load/checkpicture.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "load/loadpicture.h"

namespace {

// The load's reports while one picture is checked.
class Collector : public wxLog
{
public:
    Collector() : previous(wxLog::SetActiveTarget(this)) {}
    ~Collector() override { wxLog::SetActiveTarget(previous); }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    wxString all;
    bool unclaimed = false;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Lower levels are more severe: errors and warnings are kept, while messages, information
        // and debug output are dropped.
        if (level > wxLOG_Warning)
            return;
        // Both texts go through the same translation, so the comparison holds in any language.
        if (msg == _("No handler found for image type."))
            unclaimed = true;
        all += (all.empty() ? "" : "; ") + msg;
    }

private:
    wxLog* previous;
};

}

PictureVerdict checkPicture(const wxString& path)
{
    PictureVerdict verdict;
    PictureLoad outcome;
    {
        // Has to exist before the load starts, or the reports would reach the previous target.
        Collector log;
        wxImage image;
        outcome = loadPicture(image, path);
        verdict.reports = log.all;
        if (outcome == PictureLoad::failed)
            verdict.outcome = log.unclaimed ? PictureVerdict::Outcome::unclaimed
                                            : PictureVerdict::Outcome::undecodable;
    }
    if (outcome == PictureLoad::noMemory)
        verdict.outcome = PictureVerdict::Outcome::noMemory;
    return verdict;
}
