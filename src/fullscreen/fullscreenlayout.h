#ifndef PHOTOVIEWER_FULLSCREENLAYOUT_H
#define PHOTOVIEWER_FULLSCREENLAYOUT_H

#include <cstddef>
#include <functional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "load/photorecord.h"

// The arithmetic of the full-screen window, apart from any window.

// The caption of a photo: its label, place, date and theme as the record
// holds them, those that are empty left out, one after the other.
wxString captionText(const Photo& photo);

// How wide a text is drawn, in the units of the width it must fit.
using TextWidth = std::function<double(const wxString&)>;

// The caption of a photo in lines of at most `width`: captionText on one
// line when it fits; else broken into two at a space (the dash between
// two fields left out where the break falls); when two lines are not
// enough, the longest of the label and the place is cut short with an
// ellipsis until they are, the date and the theme always kept whole.
// Only when those two alone need more than two lines is one of them cut.
std::vector<wxString> captionLines(const Photo& photo, double width, const TextWidth& widthOf);

// The mark that stays on the screen while the slideshow is paused.
wxString pauseMarkText();

// What the middle of the screen says for a photo that has no picture.
wxString unavailableText();

// The slideshow's interval after a step of `delta` seconds, kept within
// 1 to 60 seconds; and how the caption band tells it.
int stepInterval(int seconds, int delta);
wxString intervalText(int seconds);
// How the caption band tells a pause and a resumption.
wxString pauseText(bool paused);

// Where a move takes the full-screen window among `count` photos from
// `current`. Only the slideshow's step goes round from the last to the first.
enum class PhotoMove
{
    Next,
    Previous,
    First,
    Last,
    SlideshowNext
};
size_t moveIndex(size_t current, size_t count, PhotoMove move);

// The picture pixel under `pointer` when a picture of `picture` pixels is
// drawn at `drawn` window units, centred in `area`: the nearest pixel of
// the picture when the pointer is outside it.
wxPoint pictureAt(const wxSize& area, const wxSize& drawn, const wxSize& picture,
                  const wxPoint& pointer);

// Actual pixels: one picture pixel on each screen pixel. Positions here
// are in screen pixels, `unit` of them to a window unit. The picture's top
// left corner puts the picture pixel `at` under the screen pixel `pointer`...
wxPoint actualOrigin(const wxPoint& pointer, const wxPoint& at);
// ...and is then kept where the picture covers the screen along each side
// it is larger than the screen, centred on a whole window unit along the others.
wxPoint clampOrigin(const wxSize& screen, const wxSize& picture, const wxPoint& origin, int unit);
// The part of the picture that is on screen with its corner at `origin`.
wxRect visiblePart(const wxSize& screen, const wxSize& picture, const wxPoint& origin);

#endif
