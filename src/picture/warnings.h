#ifndef PHOTOVIEWER_PICTURE_WARNINGS_H
#define PHOTOVIEWER_PICTURE_WARNINGS_H

#include <wx/string.h>

// Whether a decoder's warning concerns a picture that decodes correctly:
// libpng's remarks on a colour profile that it recognises as a flawed or
// dated copy of sRGB, or on colour chunks that disagree with sRGB (the
// picture's pixels are whole in every such case).
bool isBenignDecoderWarning(const wxString& message);

#endif
