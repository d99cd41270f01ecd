#ifndef PHOTOVIEWER_FINDTEXT_H
#define PHOTOVIEWER_FINDTEXT_H

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// A text as the find window compares it: letter case folded (Unicode's
// full folding: "ß" is "ss"), accents and other combining marks dropped
// after compatibility decomposition ("É" is "e", "ﬁ" is "fi"), and the
// letters that do not decompose written as they are typed without their
// stroke ("œ" is "oe", "ø" is "o").
std::wstring foldForFind(const wxString& text);

// The photos' texts, each photo's label, place, date and theme folded and
// joined, made once for a catalogue so that each key typed only compares.
class FindTexts
{
public:
    // One photo's four fields, in the order label, place, date, theme.
    void add(const wxString& nom, const wxString& lieu, const wxString& date, const wxString& theme);
    void clear() { texts.clear(); }
    std::size_t size() const { return texts.size(); }

    // Whether photo `index` holds `folded` (a query already folded; the
    // empty query matches nothing).
    bool matches(std::size_t index, const std::wstring& folded) const;

    // The first photo that holds `folded`, going from `from` by `step` (+1
    // or -1) round the catalogue, `from` itself first when `includeFrom`,
    // else last; -1 when none does. `from` -1 starts before the first
    // photo going forwards, after the last going backwards.
    long next(const std::wstring& folded, long from, int step, bool includeFrom) const;

    // How many photos hold `folded`.
    std::size_t count(const std::wstring& folded) const;

private:
    std::vector<std::wstring> texts;
};

#endif
