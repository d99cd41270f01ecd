#include "fullscreen/fullscreenlayout.h"

#include <algorithm>


namespace {

const wchar_t* const fieldSeparator = L"  \u2014  ";

wxString joined(const std::vector<wxString>& fields)
{
    wxString out;
    for (const wxString& part : fields) {
        if (part.empty())
            continue;
        if (!out.empty())
            out += fieldSeparator;
        out += part;
    }
    return out;
}

// A line's ends without the spaces and the dash a break leaves there.
wxString trimmedAtBreak(wxString line)
{
    line.Trim(true).Trim(false);
    if (line.StartsWith(L"\u2014"))
        line = line.Mid(1).Trim(false);
    if (line.EndsWith(L"\u2014"))
        line = line.Left(line.length() - 1).Trim(true);
    return line;
}

// `text` in at most two lines of `width`, broken at the last space that
// lets the first line fit; false when the rest does not fit either.
bool inTwoLines(const wxString& text, double width, const TextWidth& widthOf,
                std::vector<wxString>& lines)
{
    if (widthOf(text) <= width) {
        lines = {text};
        return true;
    }
    size_t best = wxString::npos;
    for (size_t i = text.find(' '); i != wxString::npos; i = text.find(' ', i + 1)) {
        if (widthOf(trimmedAtBreak(text.Left(i))) > width)
            break;
        best = i;
    }
    if (best == wxString::npos)
        return false;
    const wxString first = trimmedAtBreak(text.Left(best));
    const wxString second = trimmedAtBreak(text.Mid(best));
    if (first.empty() || widthOf(second) > width)
        return false;
    lines = {first, second};
    return true;
}

wxString shortened(const wxString& text, size_t keep)
{
    wxString start = text.Left(keep);
    start.Trim(true);
    return start + L"\u2026";
}

}

namespace {

// Cuts the fields of each group in turn, the longest of a group first,
// each as little as lets the caption fit two lines; true with the lines
// once it does.
bool cutToFit(std::vector<wxString> fields, const std::vector<std::vector<size_t>>& groups,
              double width, const TextWidth& widthOf, std::vector<wxString>& lines)
{
    for (const std::vector<size_t>& group : groups) {
        std::vector<size_t> left = group;
        while (!left.empty()) {
            auto longest = left.begin();
            for (auto it = left.begin(); it != left.end(); ++it)
                if (widthOf(fields[*it]) > widthOf(fields[*longest]))
                    longest = it;
            const size_t f = *longest;
            left.erase(longest);
            if (fields[f].empty())
                continue;
            const wxString original = fields[f];
            // The most of it that fits: a longer start never fits where a
            // shorter one does not.
            size_t low = 0, high = original.length();
            std::vector<wxString> found;
            while (low < high) {
                const size_t mid = (low + high + 1) / 2;
                fields[f] = shortened(original, mid);
                if (inTwoLines(joined(fields), width, widthOf, lines)) {
                    low = mid;
                    found = lines;
                } else {
                    high = mid - 1;
                }
            }
            fields[f] = shortened(original, low);
            if (!found.empty()) {
                lines = found;
                return true;
            }
            if (inTwoLines(joined(fields), width, widthOf, lines))
                return true;
        }
    }
    lines = {joined(fields)};
    return false;
}

}

std::vector<wxString> captionLines(const Photo& photo, double width, const TextWidth& widthOf)
{
    const std::vector<wxString> fields{photo.nom, photo.lieu, photo.date, photo.theme};
    std::vector<wxString> lines;
    const wxString whole = joined(fields);
    if (whole.empty())
        return {};
    if (inTwoLines(whole, width, widthOf, lines))
        return lines;
    // The label and the place are cut, the longer first. When the date and
    // the theme alone are too long for that, they are cut first instead,
    // and the label and the place only if they must be too.
    if (cutToFit(fields, {{0, 1}}, width, widthOf, lines))
        return lines;
    cutToFit(fields, {{2, 3}, {0, 1}}, width, widthOf, lines);
    // Not even the ellipses fit: the caption as far as it goes.
    return lines;
}

wxString captionText(const Photo& photo)
{
    return joined({photo.nom, photo.lieu, photo.date, photo.theme});
}

wxString pauseMarkText()
{
    return L"\u23F8 Diaporama en pause";
}

wxString unavailableText()
{
    return "Image indisponible";
}

int stepInterval(int seconds, int delta)
{
    return std::clamp(seconds + delta, 1, 60);
}

wxString intervalText(int seconds)
{
    return wxString::Format(L"Diaporama : une photo toutes les %d s", seconds);
}

wxString pauseText(bool paused)
{
    return paused ? L"Diaporama en pause" : L"Diaporama repris";
}

size_t moveIndex(size_t current, size_t count, PhotoMove move)
{
    if (count == 0)
        return 0;
    const size_t last = count - 1;
    current = std::min(current, last);
    switch (move) {
    case PhotoMove::Next:
        return std::min(current + 1, last);
    case PhotoMove::Previous:
        return current > 0 ? current - 1 : 0;
    case PhotoMove::First:
        return 0;
    case PhotoMove::Last:
        return last;
    case PhotoMove::SlideshowNext:
        return current == last ? 0 : current + 1;
    }
    return current;
}

wxPoint pictureAt(const wxSize& area, const wxSize& drawn, const wxSize& picture,
                  const wxPoint& pointer)
{
    if (drawn.x <= 0 || drawn.y <= 0 || picture.x <= 0 || picture.y <= 0)
        return wxPoint(0, 0);
    const wxPoint origin((area.x - drawn.x) / 2, (area.y - drawn.y) / 2);
    // The window unit under the pointer covers picture / drawn pixels: its
    // first one, so that a picture drawn as it is maps one to one.
    const auto along = [](int offset, int drawnSide, int pictureSide) {
        const long long p = static_cast<long long>(offset) * pictureSide / drawnSide;
        return static_cast<int>(std::clamp<long long>(p, 0, pictureSide - 1));
    };
    return wxPoint(along(pointer.x - origin.x, drawn.x, picture.x),
                   along(pointer.y - origin.y, drawn.y, picture.y));
}

wxPoint actualOrigin(const wxPoint& pointer, const wxPoint& at)
{
    return pointer - at;
}

wxPoint clampOrigin(const wxSize& screen, const wxSize& picture, const wxPoint& origin, int unit)
{
    unit = std::max(unit, 1);
    const auto along = [unit](int screenSide, int pictureSide, int o) {
        if (pictureSide > screenSide)
            return std::clamp(o, screenSide - pictureSide, 0);
        return (screenSide - pictureSide) / 2 / unit * unit;
    };
    return wxPoint(along(screen.x, picture.x, origin.x), along(screen.y, picture.y, origin.y));
}

wxRect visiblePart(const wxSize& screen, const wxSize& picture, const wxPoint& origin)
{
    return wxRect(wxPoint(-origin.x, -origin.y), screen).Intersect(wxRect(picture));
}
