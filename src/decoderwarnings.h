#ifndef PHOTOVIEWER_DECODERWARNINGS_H
#define PHOTOVIEWER_DECODERWARNINGS_H

#include <wx/log.h>
#include <wx/string.h>

// Whether a decoder's warning concerns a picture that decodes correctly:
// libpng's remarks on a colour profile that it recognises as a flawed or
// dated copy of sRGB, or on colour chunks that disagree with sRGB (the
// picture's pixels are whole in every such case).
bool isBenignDecoderWarning(const wxString& message);

// While it exists, drops the benign decoder warnings and passes everything
// else on to the log target that was active before it.
class BenignWarningFilter : public wxLog
{
public:
    BenignWarningFilter();
    ~BenignWarningFilter() override;
    BenignWarningFilter(const BenignWarningFilter&) = delete;
    BenignWarningFilter& operator=(const BenignWarningFilter&) = delete;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* previous;
};

#endif
