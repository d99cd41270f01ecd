/*
 * Finds a photo on the screen by its grain and measures how much of it is showing. The screen is
 * cut into square cells, the largest connected area of textured ones is tested for shape, and the
 * mean colours of its cells become the reference. Later grabs are compared with that reference, on
 * a few rows of cells only. Cells carry root coordinates, so a block grabbed from anywhere on the
 * screen can be checked against them. They are kept sorted row by row, which both the strip
 * grabbing and the comparison of successive screens rely on.
 */
#include "screenpicture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <X11/Xutil.h>

namespace {

// Rows are packed with no padding, three bytes a pixel. The caller must keep x and y inside the
// block, as no bounds are checked here.
const std::uint8_t* at(const Pixels& p, int x, int y)
{
    return &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
}

// The mean colour of the cell whose top left corner is at root (rx, ry),
// if `p` holds it whole.
bool cellMean(const Pixels& p, int rx, int ry, int mean[3])
{
    // Root coordinates become offsets in the block. An empty block has no width, so it fails the
    // test below like a cell that lies partly outside.
    const int x0 = rx - p.x, y0 = ry - p.y;
    if (x0 < 0 || y0 < 0 || x0 + kCell > p.width || y0 + kCell > p.height)
        return false;
    int sum[3] = {0, 0, 0};
    for (int y = y0; y < y0 + kCell; ++y)
        for (int x = x0; x < x0 + kCell; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += at(p, x, y)[c];
    // Integer division drops the fraction; the reference and the later grabs go through the same
    // rounding.
    for (int c = 0; c < 3; ++c)
        mean[c] = sum[c] / (kCell * kCell);
    return true;
}

// The number of zero bits below a channel's mask: 0xff00 gives 8. The test on the mask itself
// stops the loop for an empty one, which gives 0.
int maskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}

// Here cx and cy count cells from the block's own corner, not pixels or root coordinates.
bool textured(const Pixels& p, int cx, int cy)
{
    const int x0 = cx * kCell, y0 = cy * kCell;
    if (x0 + kCell > p.width || y0 + kCell > p.height)
        return false;
    int repeated = 0;
    // Pairs stay within the cell, 7 in each of 8 rows. A flat cell repeats all 56; one with a
    // single flat row repeats 7 and is already refused.
    for (int y = y0; y < y0 + kCell; ++y)
        for (int x = x0; x + 1 < x0 + kCell; ++x) {
            const std::uint8_t* a = at(p, x, y);
            const std::uint8_t* b = at(p, x + 1, y);
            repeated += a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
        }
    // Of the 56 pairs, a photo's grain repeats a handful at most.
    return repeated <= 6;
}

ShownPicture findPicture(const Pixels& screen, double aspect)
{
    ShownPicture none;
    // A remainder narrower than a cell is ignored: 1366 pixels give 170 cells and leave 6 columns
    // unjudged.
    const int cw = screen.width / kCell, ch = screen.height / kCell;
    if (cw <= 0 || ch <= 0 || aspect <= 0)
        return none;
    std::vector<char> tex(size_t(cw) * size_t(ch));
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx)
            tex[size_t(cy) * size_t(cw) + size_t(cx)] = textured(screen, cx, cy);

    // The largest area of textured cells touching side by side.
    std::vector<int> area(tex.size(), -1);
    // A cell's `area` is -1 until it is reached, then the index of the cell its area was started
    // from. It is marked when pushed, not when popped, so no cell enters the stack twice.
    std::vector<size_t> best, stack, members;
    for (size_t start = 0; start < tex.size(); ++start) {
        if (!tex[start] || area[start] >= 0)
            continue;
        members.clear();
        stack.assign(1, start);
        area[start] = int(start);
        // An explicit stack rather than recursion, as an area can span the whole screen.
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            members.push_back(i);
            const int cx = int(i % size_t(cw)), cy = int(i / size_t(cw));
            const int nx[4] = {cx - 1, cx + 1, cx, cx};
            const int ny[4] = {cy, cy, cy - 1, cy + 1};
            for (int k = 0; k < 4; ++k) {
                // Tested before the index is computed: otherwise a step left of column 0 would
                // land at the end of the row above.
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= cw || ny[k] >= ch)
                    continue;
                const size_t j = size_t(ny[k]) * size_t(cw) + size_t(nx[k]);
                if (tex[j] && area[j] < 0) {
                    area[j] = int(start);
                    stack.push_back(j);
                }
            }
        }
        // Strictly larger, so of two equal areas the one met first from the top is kept.
        if (members.size() > best.size())
            best = members;
    }
    if (best.empty())
        return none;

    int left = cw, top = ch, right = -1, bottom = -1;
    for (const size_t i : best) {
        const int cx = int(i % size_t(cw)), cy = int(i / size_t(cw));
        left = std::min(left, cx);
        right = std::max(right, cx);
        top = std::min(top, cy);
        bottom = std::max(bottom, cy);
    }
    // Bounds are inclusive, hence the 1. An area 60 cells by 40 needs at least 2160 of its 2400
    // cells textured; its ratio of 1.5 fits an aspect of 1.5 but not 1.333, which is 12.5 % off.
    const int bw = right - left + 1, bh = bottom - top + 1;
    // A picture is a solid rectangle of the photo's proportions, large
    // enough that its cells are not a toolbar's icons.
    if (bw < 8 || bh < 6 || double(best.size()) < 0.9 * bw * bh ||
        std::fabs(double(bw) / bh / aspect - 1) > 0.1)
        return none;

    ShownPicture found;
    found.x = screen.x + left * kCell;
    found.y = screen.y + top * kCell;
    found.width = bw * kCell;
    found.height = bh * kCell;
    // The fill leaves cells in the order it popped them. Sorting the indices gives row order, so
    // shownNow can grab a row once and settledPicture can compare two finds cell by cell.
    std::sort(best.begin(), best.end());
    const int rows = std::min(bh, 9);
    std::vector<char> watchedRow(size_t(bh), 0);
    // Spreads up to nine rows evenly, both ends included: 20 rows give 0, 2, 4, 7, 9, 11, 14, 16
    // and 19.
    for (int k = 0; k < rows; ++k)
        watchedRow[size_t(rows == 1 ? 0 : k * (bh - 1) / (rows - 1))] = 1;
    for (const size_t i : best) {
        const int cx = int(i % size_t(cw)), cy = int(i / size_t(cw));
        ShownCell c;
        c.x = screen.x + cx * kCell;
        c.y = screen.y + cy * kCell;
        int mean[3];
        // The result needs no test: these cells were counted whole within the screen, so the mean
        // is always filled in.
        cellMean(screen, c.x, c.y, mean);
        c.r = std::uint8_t(mean[0]);
        c.g = std::uint8_t(mean[1]);
        c.b = std::uint8_t(mean[2]);
        found.cells.push_back(c);
        if (watchedRow[size_t(cy - top)])
            found.watched.push_back(c);
    }
    return found;
}

// Written as an X geometry, size first and then the offset from the root's corner.
std::string ShownPicture::str() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%dx%d+%d+%d", width, height, x, y);
    return buf;
}

double shownShare(const ShownPicture& picture, const std::vector<Pixels>& blocks)
{
    // Without this, a picture that was never found would divide zero by zero.
    if (picture.watched.empty())
        return 0;
    size_t shown = 0;
    for (const ShownCell& c : picture.watched)
        for (const Pixels& p : blocks) {
            int mean[3];
            if (!cellMean(p, c.x, c.y, mean))
                continue;
            // A reference of 100 accepts 88 to 112. All three channels must agree for the cell to
            // count.
            shown += std::abs(mean[0] - c.r) <= 12 && std::abs(mean[1] - c.g) <= 12 &&
                     std::abs(mean[2] - c.b) <= 12;
            // The first block that holds the cell whole decides, so overlapping blocks cannot
            // count it twice and the share stays at most 1.
            break;
        }
    return double(shown) / double(picture.watched.size());
}

Pixels grab(Display* display, int x, int y, int width, int height)
{
    Pixels p;
    XImage* im = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width),
                           unsigned(height), AllPlanes, ZPixmap);
    // The block returned here has no size, so its cells later count as not shown.
    if (!im)
        return p;
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.rgb.resize(size_t(width) * size_t(height) * 3);
    const int rs = maskShift(im->red_mask), gs = maskShift(im->green_mask),
              bs = maskShift(im->blue_mask);
    // With these masks and this byte order a pixel lies in memory as blue, green, red and an
    // unused byte, which is why the copy below reverses the first three.
    const bool plain = im->bits_per_pixel == 32 && im->red_mask == 0xff0000 &&
                       im->green_mask == 0xff00 && im->blue_mask == 0xff &&
                       im->byte_order == LSBFirst;
    std::uint8_t* out = p.rgb.data();
    for (int row = 0; row < height; ++row) {
        if (plain) {
            // The usual 24-bit screen: read each pixel's bytes straight.
            const auto* in = reinterpret_cast<const std::uint8_t*>(im->data) +
                             size_t(row) * size_t(im->bytes_per_line);
            for (int col = 0; col < width; ++col, in += 4, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
            // `out` has already moved on by a whole row in either branch, so it needs no adjusting
            // between rows.
            continue;
        }
        for (int col = 0; col < width; ++col, out += 3) {
            const unsigned long px = XGetPixel(im, col, row);
            out[0] = std::uint8_t((px & im->red_mask) >> rs);
            out[1] = std::uint8_t((px & im->green_mask) >> gs);
            out[2] = std::uint8_t((px & im->blue_mask) >> bs);
        }
    }
    // Frees the pixel data along with the structure, so `im->data` must not be read after this.
    XDestroyImage(im);
    return p;
}

double shownNow(Display* display, const ShownPicture& picture)
{
    std::vector<Pixels> strips;
    int lastRow = -1;
    // Watched cells come in row order, so a change of y starts a new row and one strip serves all
    // its cells. The strip is exactly one cell high and as wide as the picture, which lets
    // cellMean find them whole.
    for (const ShownCell& c : picture.watched)
        if (c.y != lastRow) {
            strips.push_back(grab(display, picture.x, c.y, picture.width, kCell));
            lastRow = c.y;
        }
    return shownShare(picture, strips);
}

// Blocks the calling thread, grabbing the whole screen about ten times a second.
ShownPicture settledPicture(Display* display, double aspect, int quietMs, int timeoutMs)
{
    const Screen* screen = DefaultScreenOfDisplay(display);
    const auto t0 = std::chrono::steady_clock::now();
    const auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
            .count();
    };
    ShownPicture last;
    auto quietSince = t0;
    while (since(t0) < timeoutMs) {
        ShownPicture now =
            findPicture(grab(display, 0, 0, screen->width, screen->height), aspect);
        // Both must be found: two screens without a picture are alike too, but must not count as
        // settled.
        const bool same = now.found() && last.found() && now.x == last.x && now.y == last.y &&
                          now.width == last.width && now.height == last.height &&
                          std::equal(now.cells.begin(), now.cells.end(), last.cells.begin(),
                                     last.cells.end(), [](const ShownCell& a, const ShownCell& b) {
                                         return a.x == b.x && a.y == b.y && a.r == b.r &&
                                                a.g == b.g && a.b == b.b;
                                     });
        // Any change, or a screen without a picture, restarts the quiet period. With `quietMs` at
        // 250 and grabs of negligible cost, the picture is returned at the third match, some 300
        // ms after it was first seen.
        if (!same)
            quietSince = std::chrono::steady_clock::now();
        else if (since(quietSince) >= quietMs)
            return now;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The limit is tested before each grab, so the last one may end a little after it. The caller
    // tells this result by found() being false.
    return ShownPicture();
}
