/*
 * Checks the texts and arithmetic behind full screen as plain functions, without opening a window:
 * tables and worked points give the input and the result to expect. For actual pixels the
 * functions form a chain: pictureAt finds the picture pixel under the pointer, actualOrigin places
 * the picture so that this pixel stays there, clampOrigin keeps the screen covered, and
 * visiblePart says which rectangle to draw. The caption tests replace the font by a fixed width
 * per character, so that line breaks can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "fullscreen/fullscreenlayout.h"
#include "imageshow.h"

namespace {

struct CaptionCase
{
    const wchar_t* nom;
    const wchar_t* lieu;
    const wchar_t* date;
    const wchar_t* theme;
    const wchar_t* expected;
};

TEST(Caption, HoldsTheRecordsTextsLeavingOutTheEmptyOnes)
{
    // An empty field goes together with its dash, so none is left at either end or doubled in the
    // middle. A field of spaces counts as filled.
    const CaptionCase cases[] = {
        {L"Coucher de soleil", L"Biarritz", L"14 août 2023", L"Mer",
         L"Coucher de soleil  \u2014  Biarritz  \u2014  14 août 2023  \u2014  Mer"},
        {L"Le phare", L"", L"2021", L"", L"Le phare  \u2014  2021"},
        {L"", L"Brest", L"", L"Mer", L"Brest  \u2014  Mer"},
        {L"", L"", L"", L"Mer", L"Mer"},
        {L"Seul", L"", L"", L"", L"Seul"},
        {L"", L"", L"", L"", L""},
        // As the record holds them: spaces and odd characters are kept.
        {L" Plage ", L"  ", L"<&>", L"", L" Plage   \u2014      \u2014  <&>"},
    };
    for (const CaptionCase& c : cases) {
        const Photo photo(0, c.nom, c.lieu, c.date, c.theme);
        EXPECT_EQ(captionText(photo), wxString(c.expected)) << wxString(c.nom);
    }
}

TEST(Caption, APhotoWithoutPictureSaysSo)
{
    EXPECT_EQ(unavailableText(), "Image indisponible");
}

TEST(SlideshowInterval, StepsBySecondsBetweenOneAndSixty)
{
    // Each row is the interval, the change and the result. The result is brought into range even
    // if the start was outside it: 0 with no change gives 1, and 100 less 1 gives 60.
    const int cases[][3] = {{5, 1, 6}, {5, -1, 4}, {1, -1, 1}, {60, 1, 60}, {59, 1, 60},
                            {2, -1, 1}, {1, 1, 2}, {0, 0, 1}, {100, -1, 60}};
    for (const auto& c : cases)
        EXPECT_EQ(stepInterval(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    EXPECT_EQ(intervalText(7), L"Diaporama : une photo toutes les 7 s");
    EXPECT_NE(pauseText(true), pauseText(false));
}

TEST(PhotoMoves, StopAtTheEndsExceptTheSlideshowsStep)
{
    struct Case
    {
        size_t current, count;
        PhotoMove move;
        size_t expected;
    };
    // Next at photo 3 of 4 stays, while SlideshowNext wraps to 0. An empty catalogue gives 0. An
    // index past the end first counts as the last one: 9 of 4 becomes 3, and Previous gives 2.
    const Case cases[] = {
        {0, 4, PhotoMove::Next, 1},          {3, 4, PhotoMove::Next, 3},
        {1, 4, PhotoMove::Previous, 0},      {0, 4, PhotoMove::Previous, 0},
        {2, 4, PhotoMove::First, 0},         {1, 4, PhotoMove::Last, 3},
        {2, 4, PhotoMove::SlideshowNext, 3}, {3, 4, PhotoMove::SlideshowNext, 0},
        {0, 1, PhotoMove::SlideshowNext, 0}, {0, 1, PhotoMove::Next, 0},
        {0, 0, PhotoMove::Next, 0},          {9, 4, PhotoMove::Previous, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moveIndex(c.current, c.count, c.move), c.expected)
            << c.current << " of " << c.count << " move " << int(c.move);
}

TEST(ActualPixels, ThePicturePixelUnderThePointerInTheFit)
{
    // 2000 x 1000 fitted into 1000 x 600: drawn 1000 x 500 from (0, 50).
    const wxSize area(1000, 600), picture(2000, 1000);
    const wxSize drawn = fitSize(area, picture);
    ASSERT_EQ(drawn, wxSize(1000, 500));
    EXPECT_EQ(pictureAt(area, drawn, picture, wxPoint(0, 50)), wxPoint(0, 0));
    // The margin comes off first, then the scale is applied: 500 x 2000/1000 = 1000 across, and
    // (300 - 50) x 1000/500 = 500 down.
    EXPECT_EQ(pictureAt(area, drawn, picture, wxPoint(500, 300)), wxPoint(1000, 500));
    EXPECT_EQ(pictureAt(area, drawn, picture, wxPoint(999, 549)), wxPoint(1998, 998));
    // Outside the picture: its nearest pixel.
    EXPECT_EQ(pictureAt(area, drawn, picture, wxPoint(500, 10)), wxPoint(1000, 0));
    // The limit applies to the picture's pixels: (590 - 50) x 2 = 1080 lies past the last row and
    // becomes 999.
    EXPECT_EQ(pictureAt(area, drawn, picture, wxPoint(-5, 590)), wxPoint(0, 999));
    // Drawn as it is: one to one.
    EXPECT_EQ(pictureAt(wxSize(400, 300), wxSize(200, 100), wxSize(200, 100), wxPoint(150, 120)),
              wxPoint(50, 20));
    // With nothing drawn there is no scale to divide by, and the answer is the first pixel.
    EXPECT_EQ(pictureAt(area, wxSize(), picture, wxPoint(5, 5)), wxPoint(0, 0));
}

TEST(ActualPixels, TheCornerPutsThePixelUnderThePointerAndThePictureOverTheScreen)
{
    const wxSize screen(1000, 600), picture(2000, 1000);
    // Inside: the pixel stays under the pointer.
    const wxPoint o = clampOrigin(screen, picture, actualOrigin(wxPoint(500, 300), wxPoint(1000, 500)), 1);
    // The origin is the pointer less the pixel: 500 - 1000 and 300 - 500. Both lie within what the
    // clamp allows, -1000 to 0 across and -400 to 0 down.
    EXPECT_EQ(o, wxPoint(-500, -200));
    // The part's corner is the origin with its sign turned, in the picture's own coordinates, and
    // its size is the screen's.
    EXPECT_EQ(visiblePart(screen, picture, o), wxRect(500, 200, 1000, 600));
    // Near a corner: kept over the screen, no black inside it.
    EXPECT_EQ(clampOrigin(screen, picture, actualOrigin(wxPoint(500, 300), wxPoint(10, 10)), 1),
              wxPoint(0, 0));
    // Unclamped this would be (-1999, -999), leaving most of the screen black; the clamp stops at
    // 1000 - 2000 and 600 - 1000.
    EXPECT_EQ(clampOrigin(screen, picture, actualOrigin(wxPoint(0, 0), wxPoint(1999, 999)), 1),
              wxPoint(-1000, -400));
    // A side smaller than the screen is centred, on a whole window unit.
    EXPECT_EQ(clampOrigin(screen, wxSize(2000, 301), wxPoint(-700, 50), 1), wxPoint(-700, 149));
    // Half of 600 - 301 is 149.5, cut to 149 at scale 1. At scale 2 a window unit is two pixels,
    // so the origin has to be even: 148.
    EXPECT_EQ(clampOrigin(screen, wxSize(2000, 301), wxPoint(-700, 50), 2), wxPoint(-700, 148));
    EXPECT_EQ(visiblePart(screen, wxSize(300, 200), wxPoint(350, 200)), wxRect(0, 0, 300, 200));
}

}

namespace {

// About the band's font on a 1280 x 1024 screen: 25 pixels high, 12 wide a
// character; a margin of a line's height each side.
constexpr double screenRoom = 1280 - 2 * 25;
// Stands in for measuring with a real font. At 12 a character, a line of 1230 holds 102 characters
// and two lines hold 204.
double twelveEach(const wxString& text)
{
    return 12.0 * double(text.length());
}

// The word must not be empty, or the loop would never end. The last copy is cut to reach the exact
// length.
wxString repeated(const wxString& word, size_t length)
{
    wxString out;
    while (out.length() < length)
        out += word;
    return out.Left(length);
}

TEST(CaptionLines, OneLineWhenItFitsElseTwoThenTheLongestFieldCutTheDateAndThemeWhole)
{
    const wxString place300 = repeated(L"Saint-Jean-de-Luz et la côte basque ", 300);
    const wxString oneWord300 = repeated(L"x", 300);
    // Counting 5 characters for each dash with its spaces, the first caption has 55 and fits one
    // line. The second has 147 and needs two. A place of 300 is more than two lines can hold and
    // must be cut, even when it is one word with no space to break at.
    const struct
    {
        const wchar_t* nom;
        wxString lieu;
        const wchar_t* date;
        const wchar_t* theme;
        size_t lines;
        bool cut;   // whether an ellipsis shows
    } cases[] = {
        {L"Coucher de soleil", L"Biarritz", L"14 août 2023", L"Mer", 1, false},
        {L"Coucher de soleil sur la grande plage", repeated(L"Biarritz ", 80), L"14 août 2023", L"Mer", 2, false},
        {L"Coucher de soleil", place300, L"14 août 2023", L"Mer", 2, true},
        {L"Coucher de soleil", oneWord300, L"14 août 2023", L"Mer", 2, true},
        {L"Coucher de soleil", place300, L"", L"", 2, true},
    };
    for (const auto& c : cases) {
        const Photo photo(0, c.nom, c.lieu, c.date, c.theme);
        const std::vector<wxString> lines = captionLines(photo, screenRoom, twelveEach);
        ASSERT_EQ(lines.size(), c.lines) << c.lieu.length();
        wxString all;
        for (const wxString& line : lines) {
            EXPECT_LE(twelveEach(line), screenRoom) << line;
            // Joined by a space so that the searches below cover both lines at once, wherever the
            // break fell.
            all += line + " ";
        }
        EXPECT_EQ(all.Find(L"\u2026") != wxNOT_FOUND, c.cut) << all;
        // The label (shorter than the place here), the date and the theme whole.
        EXPECT_NE(all.Find(c.nom), wxNOT_FOUND) << all;
        EXPECT_NE(all.Find(c.date), wxNOT_FOUND) << all;
        EXPECT_NE(all.Find(c.theme), wxNOT_FOUND) << all;
        // The place's start stays, as much of it as there is room for.
        EXPECT_NE(all.Find(c.lieu.Left(20)), wxNOT_FOUND) << all;
        if (c.lines == 1) {
            EXPECT_EQ(lines[0], captionText(photo));
        }
    }
}

TEST(CaptionLines, TheLongerOfLabelAndPlaceIsCutAndTheDateAndThemeOnlyWhenAloneTheyAreTooLong)
{
    const wxString label = repeated(L"Le phare du Petit Minou ", 200);
    const Photo longLabel(0, label, L"Brest", L"2021", L"Mer");
    std::vector<wxString> lines = captionLines(longLabel, screenRoom, twelveEach);
    ASSERT_EQ(lines.size(), 2u);
    const wxString both = lines[0] + " " + lines[1];
    // The lines are joined by one space, so this match also shows that place, date and theme stand
    // together on the same line.
    EXPECT_NE(both.Find(L"Brest  \u2014  2021  \u2014  Mer"), wxNOT_FOUND) << both;
    EXPECT_NE(both.Find(L"\u2026"), wxNOT_FOUND);

    // A date and a theme that two lines cannot hold with the rest: the
    // label and the place go down to their ellipses first.
    const Photo wordy(0, L"Plage", L"Biarritz", repeated(L"le quatorze août ", 150),
                      repeated(L"la mer ", 150));
    lines = captionLines(wordy, screenRoom, twelveEach);
    ASSERT_EQ(lines.size(), 2u);
    for (const wxString& line : lines)
        EXPECT_LE(twelveEach(line), screenRoom);
    EXPECT_TRUE(lines[0].StartsWith(L"Plage  \u2014  Biarritz")) << lines[0];

    // A record without texts gives no line at all, rather than one empty line.
    EXPECT_TRUE(captionLines(Photo(0, L"", L"", L"", L""), screenRoom, twelveEach).empty());
    EXPECT_EQ(pauseMarkText(), L"\u23F8 Diaporama en pause");
}

}   // namespace
