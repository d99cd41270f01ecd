// Decode time against file size for files shaped to be slow in our readers
// of the old formats: a PGM of many comment lines, large run-length encoded
// TGA and PCX pictures, an XPM of many comments, a plain PPM. Each shape at
// sizes doubling from a base; the time per byte stays flat when decoding is
// linear in the file's size. Needs no display. Not a test: it prints figures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "picture/formats/pcx.h"
#include "picture/formats/pnm.h"
#include "picture/formats/tga.h"
#include "picture/formats/xpm.h"

namespace {

void put16(std::string& out, unsigned v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}

std::string pgmComments(unsigned n)
{
    std::string out = "P5\n";
    for (unsigned i = 0; i < n * 20000; ++i)
        out += "#c\n";
    return out + "4 4 255\n" + std::string(16, 'x');
}

// A square RLE TGA whose packets alternate between a run of 3 pixels and 2
// raw pixels: as many packets as the file can hold.
std::string tgaRle(unsigned n)
{
    const unsigned side = 256 * n;
    std::string out = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(out, side);
    put16(out, side);
    out += char(24);
    out += char(0x20);
    const std::size_t pixels = std::size_t(side) * side;
    for (std::size_t i = 0; i < pixels;) {
        if (pixels - i >= 5) {
            out += char(0x82);
            out += "abc";
            out += char(1);
            out += "defghi";
            i += 5;
        } else {
            out += char(0);
            out += "xyz";
            ++i;
        }
    }
    return out;
}

// A 24-bit RLE PCX of runs of two bytes, each written as a run.
std::string pcxRle(unsigned n)
{
    const unsigned side = 256 * n;
    std::string out = {10, 5, 1, 8};
    put16(out, 0);
    put16(out, 0);
    put16(out, side - 1);
    put16(out, side - 1);
    out.resize(65, '\0');
    out += char(3);
    put16(out, side);
    out.resize(128, '\0');
    const std::size_t bytes = std::size_t(side) * side * 3;
    for (std::size_t i = 0; i < bytes; i += 2) {
        out += char(0xc2);
        out += char(i / 2);
    }
    return out;
}

std::string xpmComments(unsigned n)
{
    std::string out = "/* XPM */\nstatic const char *x[] = {\n";
    for (unsigned i = 0; i < n * 20000; ++i)
        out += "/* c */\n";
    return out + "\"2 1 1 1\",\n\"a c red\",\n\"aa\"\n};\n";
}

std::string plainPpm(unsigned n)
{
    const unsigned side = 128 * n;
    std::string out = "P3\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    for (std::size_t i = 0; i < std::size_t(side) * side * 3; ++i)
        out += std::to_string(i % 256) + (i % 12 == 11 ? "\n" : " ");
    return out;
}

double decodeMs(wxImageHandler& handler, const std::string& bytes)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxImage image;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = handler.LoadFile(&image, in, false, -1);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (!ok)
            std::printf("  (not decoded)\n");
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}   // namespace

int main()
{
    wxInitializer framework;
    wxLog::EnableLogging(false);
    PnmHandler pnm;
    TgaHandler tga;
    PcxHandler pcx;
    XpmHandler xpm;
    const struct
    {
        const char* name;
        std::function<std::string(unsigned)> make;
        wxImageHandler* handler;
    } shapes[] = {
        {"PGM, comment lines", pgmComments, &pnm},
        {"PPM, plain samples", plainPpm, &pnm},
        {"TGA, RLE packets", tgaRle, &tga},
        {"PCX, RLE runs", pcxRle, &pcx},
        {"XPM, comments", xpmComments, &xpm},
    };
    std::printf("%-20s %12s %10s %10s\n", "shape", "bytes", "ms", "ns/byte");
    for (const auto& shape : shapes) {
        double first = 0, last = 0;
        for (unsigned n = 1; n <= 16; n *= 2) {
            const std::string bytes = shape.make(n);
            const double ms = decodeMs(*shape.handler, bytes);
            const double perByte = ms * 1e6 / double(bytes.size());
            std::printf("%-20s %12zu %10.2f %10.2f\n", shape.name, bytes.size(), ms, perByte);
            if (n == 1)
                first = perByte;
            last = perByte;
        }
        std::printf("%-20s time per byte at 16x the size: %.2fx that at 1x\n\n", shape.name,
                    last / first);
    }
    return 0;
}
