/*
 * Scales the colours of partly transparent pixels by 255 / alpha in place, leaving alpha
 * unchanged.
 */
#include "picture/colour/fixes.h"

#include <cstddef>

void unpremultiply(wxImage& image)
{
    if (!image.IsOk() || !image.HasAlpha())
        return;
    unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    const std::size_t pixels = std::size_t(image.GetWidth()) * image.GetHeight();
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned a = alpha[i];
        // Dividing would leave opaque colours unchanged and fail on zero.
        if (a == 255 || a == 0)
            continue;
        for (int c = 0; c < 3; ++c) {
            // Rounds to nearest: 64 at alpha 128 gives 128; colours above their alpha exceed 255,
            // hence the cap.
            const unsigned v = (rgb[3 * i + c] * 255u + a / 2) / a;
            rgb[3 * i + c] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
}
