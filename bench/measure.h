/*
 * Gives the benchmark's sections their shared helpers, inline so that several sources can include
 * them. Runs are timed with the steady clock and gathered in a Figure, which keeps them in the
 * order they were made; that order is what lets two figures be compared pair by pair. Other
 * helpers read memory and load from /proc, decode a JPEG with the library alone as a baseline, and
 * keep the wx event loop turning while a condition is awaited. Failures come back as values such
 * as -1, false or an empty list.
 */
#ifndef PHOTOVIEWER_BENCH_MEASURE_H
#define PHOTOVIEWER_BENCH_MEASURE_H

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <jpeglib.h>
}

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include "catalogue/path.h"
#include "fullscreen/fullscreen.h"
#include "fullscreen/fullscreenlayout.h"
#include "imageshow.h"
#include "load/threads.h"
#include "main.h"
#include "memory/budget.h"
#include "picture/formats/bmp.h"
#include "picture/handlers.h"
#include "picture/formats/ico.h"
#include "picture/size/libraryneed.h"
#include "picture/reduce/reduce.h"
#include "zoom/zoomedpart.h"
#include "zoom/zoomlayout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// What every section of the benchmark measures with: its clocks, its
// figures, its output, and the options it was given.


inline const char* const kTitle = "Visualisation de photos";

using Clock = std::chrono::steady_clock;

// The steady clock never jumps when the system time is set, so a difference is a true duration.
inline double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Takes its own copy to sort, so the caller's runs keep their order, which pairedRatio depends on.
// An even count averages the two middle values: {4, 1, 3, 2} gives 2.5. No values give 0.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A figure and the spread of its runs, for the reader to judge the median.
struct Figure
{
    std::vector<double> runs;
    double med() const { return median(runs); }
    std::string str(const char* unit = "ms") const
    {
        // minmax_element returns the end iterator for no runs, which must not be dereferenced
        // below.
        if (runs.empty())
            return "-";
        // Runs of 12, 10 and 15 print as "12.0 ms [10.0..15.0]".
        char buf[96];
        const auto mm = std::minmax_element(runs.begin(), runs.end());
        std::snprintf(buf, sizeof buf, "%.1f %s [%.1f..%.1f]", med(), unit, *mm.first,
                      *mm.second);
        return buf;
    }
};

// A divisor of zero or less prints "0.000" rather than an infinity.
inline std::string ratio(double a, double b)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", b > 0 ? a / b : 0.0);
    return buf;
}

// The median of the ratios of runs made side by side: steadier than the
// ratio of the medians when the machine's speed drifts during the bench.
inline std::string pairedRatio(const Figure& a, const Figure& b)
{
    // Run i of one figure is matched with run i of the other; unmatched runs and pairs with no
    // positive divisor are left out. {10, 30} against {5, 10} gives 2 and 3, so "2.500"; no usable
    // pair gives "0.000".
    std::vector<double> r;
    for (size_t i = 0; i < a.runs.size() && i < b.runs.size(); ++i)
        if (b.runs[i] > 0)
            r.push_back(a.runs[i] / b.runs[i]);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", median(r));
    return buf;
}

// The attribute has the compiler check the arguments against the format, as it does for printf.
inline void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline void say(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    // Flushed at once, so that lines appear as they are made even through a pipe, and no buffered
    // text is copied into a forked child.
    std::fflush(stdout);
}

// Peak and current resident memory of a process, in kB, from /proc.
inline long statusField(const std::string& pid, const char* field)
{
    FILE* f = std::fopen(("/proc/" + pid + "/status").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t len = std::strlen(field);
    // The colon must follow the name directly, so a field whose name merely begins with `field`
    // does not match. atol skips the blanks before the number and stops at the unit. A field that
    // is absent leaves -1.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, len) == 0 && line[len] == ':')
            value = std::atol(line + len + 1);
    std::fclose(f);
    return value;
}

// The machine's load average over the last minute: other work on it moves
// every figure measured against the wall clock.
inline double loadAverage()
{
    // -1 stands for a load that could not be read, since a real one is never negative.
    double one = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1)
            one = -1;
        std::fclose(f);
    }
    return one;
}

// The picture paths of a catalogue document, in order.
inline std::vector<wxString> picturesOf(const wxString& xml)
{
    std::vector<wxString> files;
    wxXmlDocument doc;
    if (!doc.Load(xml))
        return files;
    // Only img elements exactly two levels below the root are taken; a document that does not load
    // gives an empty list.
    for (const wxXmlNode* p = doc.GetRoot()->GetChildren(); p; p = p->GetNext())
        for (const wxXmlNode* f = p->GetChildren(); f; f = f->GetNext())
            if (f->GetName() == "img")
                files.push_back(f->GetNodeContent());
    return files;
}

inline size_t pixelBytes(const wxImage& im)
{
    if (!im.IsOk())
        return 0;
    // Widened before multiplying, so the product is not computed in int. 4000 x 3000 gives
    // 36,000,000 bytes, or 48,000,000 with alpha.
    const size_t n = size_t(im.GetWidth()) * im.GetHeight();
    return n * 3 + (im.HasAlpha() ? n : 0);
}

// Two invalid images count as equal. Sizes and the presence of alpha are compared first, because
// memcmp relies on both buffers having the same length.
inline bool samePixels(const wxImage& a, const wxImage& b)
{
    if (a.IsOk() != b.IsOk())
        return false;
    if (!a.IsOk())
        return true;
    if (a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    const size_t n = size_t(a.GetWidth()) * a.GetHeight();
    return std::memcmp(a.GetData(), b.GetData(), n * 3) == 0 &&
           (!a.HasAlpha() || std::memcmp(a.GetAlpha(), b.GetAlpha(), n) == 0);
}

// A JPEG decoded by libjpeg-turbo alone: the file read through stdio,
// sixteen rows at a time straight into an RGB buffer.
struct RawPicture
{
    // Freed with std::free because decodeJpeg allocates it with malloc, which does not spend time
    // clearing the buffer first.
    std::unique_ptr<unsigned char, decltype(&std::free)> data{nullptr, &std::free};
    int width = 0, height = 0;
};

inline bool decodeJpeg(const char* path, RawPicture& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);   // inputs are made here: errors end the run
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Set after the header is read, which fills in the default output space, and before
    // decompression starts, which fixes it. The output size is known only after that start.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    const size_t stride = size_t(out.width) * 3;
    out.data.reset(static_cast<unsigned char*>(std::malloc(stride * out.height)));
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        // The last batch may be shorter: 3000 rows end with one of 8. The library may also return
        // fewer rows than asked, so the position is taken from output_scanline on every pass.
        const unsigned n = std::min(16u, cinfo.output_height - cinfo.output_scanline);
        for (unsigned i = 0; i < n; ++i)
            rows[i] = out.data.get() + (cinfo.output_scanline + i) * stride;
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

// Tests the condition before the time, so one already met returns true without yielding. The limit
// is checked only between passes: a long event handler can overrun it.
inline bool yieldUntil(const std::function<bool()>& done, double seconds = 10)
{
    const auto t0 = Clock::now();
    while (!done()) {
        if (msSince(t0) > seconds * 1000)
            return false;
        // True makes a nested call return quietly instead of raising wx's recursion assert.
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    return true;
}

// Several rounds, since handling one event can queue others; the pauses alone add up to at least
// 25 ms.
inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
}

struct Options
{
    wxString inputs;
    std::string program = PHOTOVIEWER_PROGRAM;
    int runs = 5;
    std::vector<std::string> only, sets;
    bool wants(const char* section) const
    {
        // An empty list means no restriction: everything runs unless names were given, which must
        // then match exactly.
        return only.empty() || std::find(only.begin(), only.end(), section) != only.end();
    }
    bool wantsSet(const char* name) const
    {
        return sets.empty() || std::find(sets.begin(), sets.end(), name) != sets.end();
    }
};

#endif
