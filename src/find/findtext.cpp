#include "find/findtext.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <unicase.h>
#include <unictype.h>
#include <uninorm.h>

// wxString holds UTF-32 in wchar_t here, which is what libunistring's u32
// functions take.
static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wchar_t holds UTF-32");

// Letters with a stroke or a ligature: no decomposition takes them apart.
static const wchar_t* undecomposed(uint32_t c)
{
    switch (c) {
    case 0x0153: return L"oe";   // œ
    case 0x00E6: return L"ae";   // æ
    case 0x00F8: return L"o";    // ø
    case 0x0142: return L"l";    // ł
    case 0x0111: return L"d";    // đ
    case 0x0127: return L"h";    // ħ
    case 0x00F0: return L"d";    // ð
    case 0x00FE: return L"th";   // þ
    case 0x0131: return L"i";    // dotless i
    case 0x2019: return L"'";    // the typographic apostrophe, as typed on a keyboard
    default: return nullptr;
    }
}

// One character folded, appended to `out`. Case folding and compatibility
// decomposition take each character alone (only the order of the marks
// depends on its neighbours, and the marks are dropped).
static void foldCharacter(uint32_t c, std::wstring& out)
{
    if (c < 0x80) {   // most of a catalogue's text: no call for it
        out += static_cast<wchar_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return;
    }
    size_t length = 0;
    std::unique_ptr<uint32_t, decltype(&std::free)> folded(
        u32_casefold(&c, 1, nullptr, UNINORM_NFKD, nullptr, &length), &std::free);
    if (!folded) {
        out += static_cast<wchar_t>(c);   // out of memory: compared as written
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        const uint32_t f = folded.get()[i];
        if (uc_is_general_category(f, UC_CATEGORY_M))
            continue;   // the accents the decomposition set apart
        if (const wchar_t* plain = undecomposed(f))
            out += plain;
        else
            out += static_cast<wchar_t>(f);
    }
}

std::wstring foldForFind(const wxString& text)
{
    std::wstring out;
    out.reserve(text.length());
    for (const wxUniChar c : text)
        foldCharacter(static_cast<uint32_t>(c.GetValue()), out);
    return out;
}

void FindTexts::add(const wxString& nom, const wxString& lieu, const wxString& date,
                    const wxString& theme)
{
    // A separator no folded query holds: a match never spans two fields.
    const wchar_t separator = L'\x1f';
    std::wstring joined = foldForFind(nom);
    for (const wxString* field : {&lieu, &date, &theme}) {
        joined += separator;
        joined += foldForFind(*field);
    }
    texts.push_back(std::move(joined));
}

bool FindTexts::matches(std::size_t index, const std::wstring& folded) const
{
    return !folded.empty() && index < texts.size() &&
           texts[index].find(folded) != std::wstring::npos;
}

long FindTexts::next(const std::wstring& folded, long from, int step, bool includeFrom) const
{
    const long n = static_cast<long>(texts.size());
    if (folded.empty() || n == 0)
        return -1;
    step = step < 0 ? -1 : 1;
    long start;
    if (from < 0 || from >= n)
        start = step > 0 ? 0 : n - 1;
    else
        start = includeFrom ? from : (from + step + n) % n;
    for (long k = 0; k < n; ++k) {
        const long i = (start + step * k + n) % n;
        if (texts[static_cast<size_t>(i)].find(folded) != std::wstring::npos)
            return i;
    }
    return -1;
}

std::size_t FindTexts::count(const std::wstring& folded) const
{
    if (folded.empty())
        return 0;
    return static_cast<std::size_t>(
        std::count_if(texts.begin(), texts.end(), [&folded](const std::wstring& text) {
            return text.find(folded) != std::wstring::npos;
        }));
}
