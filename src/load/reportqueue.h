#ifndef PHOTOVIEWER_LOAD_REPORTQUEUE_H
#define PHOTOVIEWER_LOAD_REPORTQUEUE_H

#include <vector>

#include <wx/log.h>

// The reports of one picture decoded for the load (its LoadContext's log,
// on whatever thread decodes it), kept as they came (level, text, details)
// to be given to the log on the GUI thread in catalogue order, as if they
// had been raised there.
class ReportQueue : public wxLog
{
public:
    struct Report
    {
        wxLogLevel level;
        wxString msg;
        wxLogRecordInfo info;
    };

    // Hands each report, in order, to `target` (on the GUI thread).
    void replay(wxLog& target) const;

    std::size_t size() const { return reports.size(); }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    std::vector<Report> reports;
};

#endif
