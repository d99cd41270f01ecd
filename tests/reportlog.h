#ifndef PHOTOVIEWER_TESTS_REPORTLOG_H
#define PHOTOVIEWER_TESTS_REPORTLOG_H

// The framework's reports while it lives, every one in order, for the
// tests that run without a window (testutil.h's LogCapture needs the GUI's).

#include <string>
#include <vector>

#include <wx/log.h>

class Reports : public wxLog
{
public:
    Reports() : previous(wxLog::SetActiveTarget(this)) {}
    ~Reports() override { wxLog::SetActiveTarget(previous); }
    std::vector<std::string> texts;

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        texts.push_back(msg.ToStdString(wxConvUTF8));
    }

private:
    wxLog* previous;
};

#endif
