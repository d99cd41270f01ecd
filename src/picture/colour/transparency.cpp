#include "picture/colour/transparency.h"

#include <cstdlib>
#include <vector>

void maskToAlpha(wxImage& image)
{
    if (!image.IsOk() || !image.HasMask())
        return;
    const unsigned char mr = image.GetMaskRed(), mg = image.GetMaskGreen(),
                        mb = image.GetMaskBlue();
    const std::size_t pixels = std::size_t(image.GetWidth()) * image.GetHeight();
    const unsigned char* rgb = image.GetData();
    if (!image.HasAlpha()) {
        auto* alpha = static_cast<unsigned char*>(std::malloc(pixels));
        if (!alpha)
            return;
        for (std::size_t i = 0; i < pixels; ++i)
            alpha[i] = 255;
        image.SetAlpha(alpha);
    }
    unsigned char* alpha = image.GetAlpha();
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = rgb + 3 * i;
        if (p[0] == mr && p[1] == mg && p[2] == mb)
            alpha[i] = 0;
    }
    image.SetMask(false);
    bleedIntoTransparent(image);
}

void bleedIntoTransparent(wxImage& image)
{
    if (!image.IsOk() || !image.HasAlpha())
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    // Which pixels have a colour to give: the visible ones, then those
    // filled in so far.
    std::vector<bool> known(std::size_t(w) * h);
    bool any = false, hidden = false;
    for (std::size_t i = 0; i < known.size(); ++i) {
        known[i] = alpha[i] != 0;
        any = any || known[i];
        hidden = hidden || !known[i];
    }
    if (!any || !hidden)
        return;

    // Two sweeps, down then up, each filling a hidden pixel with the mean
    // of its already known neighbours on the side swept from: every hidden
    // pixel is reached, with roughly its nearest visible colour.
    const auto sweep = [&](int dir) {
        const int y0 = dir > 0 ? 0 : h - 1, y1 = dir > 0 ? h : -1;
        const int x0 = dir > 0 ? 0 : w - 1, x1 = dir > 0 ? w : -1;
        for (int y = y0; y != y1; y += dir)
            for (int x = x0; x != x1; x += dir) {
                const std::size_t i = std::size_t(y) * w + x;
                if (known[i])
                    continue;
                int sum[3] = {0, 0, 0}, n = 0;
                // the neighbour before in the row, and three in the row before
                const int nx[4] = {x - dir, x - 1, x, x + 1};
                const int ny[4] = {y, y - dir, y - dir, y - dir};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h)
                        continue;
                    const std::size_t j = std::size_t(ny[k]) * w + nx[k];
                    if (!known[j])
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += rgb[3 * j + c];
                    ++n;
                }
                if (n == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    rgb[3 * i + c] = static_cast<unsigned char>((sum[c] + n / 2) / n);
                known[i] = true;
            }
    };
    sweep(1);
    sweep(-1);
}
