#include "picture/fixes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

void fixPnm(wxImage& image, const ByteSource& file)
{
    unsigned char head[512];
    const std::size_t got = file.read(0, head, sizeof head);
    if (!image.IsOk() || got < 3 || head[0] != 'P' || (head[1] != '5' && head[1] != '6'))
        return;
    // "P6" width height maxval, separated by white space and comments, then
    // one white space character before the samples.
    std::size_t at = 2;
    unsigned long fields[3] = {0, 0, 0};
    for (unsigned long& field : fields) {
        for (;;) {
            while (at < got && std::strchr(" \t\r\n\v\f", head[at]) && head[at])
                ++at;
            if (at < got && head[at] == '#') {
                while (at < got && head[at] != '\n')
                    ++at;
                continue;
            }
            break;
        }
        if (at >= got || head[at] < '0' || head[at] > '9')
            return;
        while (at < got && head[at] >= '0' && head[at] <= '9') {
            field = field * 10 + (head[at] - '0');
            if (field > 1000000)
                return;
            ++at;
        }
    }
    ++at;   // the single white space
    const unsigned long maxval = fields[2];
    if (maxval <= 255 || maxval > 65535)
        return;   // eight bits: the decoder reads them right
    if (fields[0] != unsigned(image.GetWidth()) || fields[1] != unsigned(image.GetHeight()))
        return;
    const int channels = head[1] == '6' ? 3 : 1;
    const std::size_t w = fields[0], h = fields[1];
    std::vector<unsigned char> row(w * channels * 2);
    unsigned char* out = image.GetData();
    for (std::size_t y = 0; y < h; ++y) {
        const std::size_t n = file.read(at + y * row.size(), row.data(), row.size());
        // What a short file lacks shows black, as in a short 8-bit file.
        std::memset(row.data() + n, 0, row.size() - n);
        for (std::size_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const unsigned char* s = &row[(x * channels + (channels == 3 ? c : 0)) * 2];
                const unsigned long v = std::min<unsigned long>(maxval, unsigned(s[0] << 8 | s[1]));
                *out++ = static_cast<unsigned char>((v * 255 + maxval / 2) / maxval);
            }
    }
}

void unpremultiply(wxImage& image)
{
    if (!image.IsOk() || !image.HasAlpha())
        return;
    unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    const std::size_t pixels = std::size_t(image.GetWidth()) * image.GetHeight();
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned a = alpha[i];
        if (a == 255 || a == 0)
            continue;
        for (int c = 0; c < 3; ++c) {
            const unsigned v = (rgb[3 * i + c] * 255u + a / 2) / a;
            rgb[3 * i + c] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
}
