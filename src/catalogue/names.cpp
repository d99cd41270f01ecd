#include "catalogue/names.h"

#include <cstdlib>

#include <locale.h>
#include <wctype.h>

#include <uninorm.h>

namespace {

// The process runs in the "C" locale, whose case mapping knows only ASCII;
// the folding of "É" to "é" needs a Unicode one. C.UTF-8 is built into the
// C library; without it, ASCII is all that is matched.
wint_t upper(wint_t c)
{
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return unicode ? towupper_l(c, unicode) : towupper(c);
}

}

std::wstring upperCaseName(const wxString& name)
{
    std::wstring capitals;
    capitals.reserve(name.length());
    for (wxUniChar c : name)
        capitals += wchar_t(upper(wint_t(c.GetValue())));
    return capitals;
}

std::wstring looseNameKey(const wxString& name)
{
    wxString trimmed = name;
    while (!trimmed.empty() && (trimmed.GetChar(trimmed.length() - 1) == '.' ||
                                trimmed.GetChar(trimmed.length() - 1) == ' '))
        trimmed.RemoveLast();
    if (trimmed.empty())
        trimmed = name;
    const wxScopedCharBuffer utf8 = trimmed.utf8_str();
    size_t length = 0;
    uint8_t* const composed = u8_normalize(
        UNINORM_NFC, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.length(), nullptr, &length);
    if (composed) {
        trimmed = wxString::FromUTF8(reinterpret_cast<const char*>(composed), length);
        free(composed);
    }
    return upperCaseName(trimmed);
}
