#ifndef PHOTOVIEWER_BENCH_SCREENPICTURE_H
#define PHOTOVIEWER_BENCH_SCREENPICTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>

// A viewer's picture found on the screen and waited for, whatever the
// viewer: where it shows the picture is learnt once from a screen it has
// settled on, then each start is timed to those same pixels on the screen.
// A window mapped over a blank or grey canvas, a picture half painted or
// another picture does not count.

// A block of the screen as the X server has it, 8-bit RGB.
struct Pixels
{
    int x = 0, y = 0, width = 0, height = 0;   // root coordinates
    std::vector<std::uint8_t> rgb;
};

// The side of the square cells the screen is judged in.
inline constexpr int kCell = 8;

// A photo's cell, once a viewer has fitted it: nearly every pixel differs
// from its neighbour (the photo's grain), where the toolkit's canvases,
// bars and text repeat the same colour along a row.
bool textured(const Pixels& p, int cx, int cy);

// A cell where a viewer shows the picture, in root coordinates, and its
// mean colour there.
struct ShownCell
{
    int x = 0, y = 0;
    std::uint8_t r = 0, g = 0, b = 0;
};

struct ShownPicture
{
    int x = 0, y = 0, width = 0, height = 0;   // the cells' bounds, root coordinates
    std::vector<ShownCell> cells;
    // The cells watched while it starts: rows of cells spread over the
    // picture from its top to its bottom, so that a picture painted in bands
    // counts once its last band is there.
    std::vector<ShownCell> watched;
    bool found() const { return !cells.empty(); }
    std::string str() const;
};

// The largest area of textured cells on a settled screen, taken for the
// picture when it fills its bounds and has the picture's proportions
// (`aspect`, width over height, within a tenth); none otherwise.
ShownPicture findPicture(const Pixels& screen, double aspect);

// The share of the watched cells that `blocks` show with the picture's
// colours (each channel's mean within 12 of the settled screen's): 1 once
// the picture is on the screen where it settled. A cell no block holds
// counts as not shown.
double shownShare(const ShownPicture& picture, const std::vector<Pixels>& blocks);

// A rectangle of the root window; empty when the server gives none.
Pixels grab(Display* display, int x, int y, int width, int height);

// shownShare of the screen as it is, the watched rows of cells each
// grabbed on its own: a few strips rather than the whole picture, to keep
// the server's copying small beside the viewer's own drawing.
double shownNow(Display* display, const ShownPicture& picture);

// The picture found on the whole screen once it has stayed the same for
// `quietMs` (a viewer may draw a rough pass first, or move it once its
// window takes its size), or none after `timeoutMs`.
ShownPicture settledPicture(Display* display, double aspect, int quietMs, int timeoutMs);

#endif
