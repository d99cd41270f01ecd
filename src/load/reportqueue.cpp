#include "load/reportqueue.h"

void ReportQueue::replay(wxLog& target) const
{
    for (const Report& r : reports)
        target.LogRecord(r.level, r.msg, r.info);
}

void ReportQueue::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    // A copy of its own: the text is read on the GUI thread later.
    reports.push_back({level, wxString(msg.wc_str()), info});
}
