#ifndef PHOTOVIEWER_PICTURE_WARNINGS_H
#define PHOTOVIEWER_PICTURE_WARNINGS_H

#include <wx/string.h>

// Whether a decoder's warning concerns a picture that decodes correctly:
// libpng's remarks on a colour profile that it recognises as a flawed or
// dated copy of sRGB, or on colour chunks that disagree with sRGB (the
// picture's pixels are whole in every such case).
bool isBenignDecoderWarning(const wxString& message);

// Puts the filter of benign decoder warnings in front of the active log
// target, once; it passes everything on, flushes included, and drops
// benign warnings only while a BenignWarningScope exists. Changing the
// active target flushes the old one (the framework shows its queued
// messages then), so the filter stays for the whole run. It takes over the
// target that was active (the framework's own, or one made with new) and
// deletes it when the framework deletes the filter at exit.
void installBenignWarningFilter();

// While it exists, the benign decoder warnings do not reach the log. When
// another target was put in front of the filter (a test's, the catalogue
// maker's), a filter goes in front of that one for the scope's time.
class BenignWarningScope
{
public:
    BenignWarningScope();
    ~BenignWarningScope();
    BenignWarningScope(const BenignWarningScope&) = delete;
    BenignWarningScope& operator=(const BenignWarningScope&) = delete;

private:
    class BenignWarningFilter* own = nullptr;
};

#endif
