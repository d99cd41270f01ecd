/*
 * Looks a decoder's message up in a fixed list of libpng texts.
 */
#include "picture/warnings.h"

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
    // Found anywhere in the message, so a prefix such as "iCCP: " does not matter; case does.
    for (const char* text : benign)
        if (message.find(text) != wxString::npos)
            return true;
    return false;
}
