// Decodes one TIFF or PNG file with the viewer's reader of its format and
// with the framework's handler that reader stands in for, each decode in a
// fresh process (so that every picture buffer is new memory, as in a
// load), alternately, RUNS times each, and prints for each the median time
// of a decode, the same a megapixel, its minor page faults and the
// process's peak resident memory; for a PNG also the library's own tool
// (netpbm's pngtopnm, its output thrown away) run the same way:
//   photoviewer-reader-bench FILE [RUNS]
//   ours       4000x3000  median_ms 81.2  ms_per_MP 6.77  faults 1342  peak_kb 60212
//   framework  4000x3000  median_ms 131.0  ms_per_MP 10.92  faults 20811  peak_kb 107420

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/imagtiff.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "picture/formats/png.h"
#include "picture/formats/tiff.h"

namespace {

struct Figures
{
    double ms = 0;
    long faults = 0;
    long peakKb = 0;
    int width = 0, height = 0;
};

// One decode in a child process; its figures come back through a pipe.
bool decodeApart(wxImageHandler& handler, const wxString& path, Figures& out)
{
    int ends[2];
    if (pipe(ends) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        wxFileInputStream stream(path);
        wxImage image;
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = stream.IsOk() && handler.LoadFile(&image, stream, true, -1);
        Figures f;
        f.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        getrusage(RUSAGE_SELF, &after);
        f.faults = after.ru_minflt - before.ru_minflt;
        f.peakKb = after.ru_maxrss;
        f.width = ok ? image.GetWidth() : 0;
        f.height = ok ? image.GetHeight() : 0;
        const bool sent = write(ends[1], &f, sizeof f) == ssize_t(sizeof f);
        _exit(ok && sent ? 0 : 1);
    }
    close(ends[1]);
    const bool got = child > 0 && read(ends[0], &out, sizeof out) == ssize_t(sizeof out);
    close(ends[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The format's own tool decoding the file in a child process, its output
// thrown away; its size is the decoders'.
bool toolApart(const char* tool, const char* path, Figures& out)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int none = open("/dev/null", O_WRONLY);
        if (none < 0 || dup2(none, 1) < 0)
            _exit(127);
        execlp(tool, tool, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage used{};
    if (child < 0 || wait4(child, &status, 0, &used) != child)
        return false;
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    out.faults = used.ru_minflt;
    out.peakKb = used.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool isPng(const char* path)
{
    char head[4] = {};
    std::ifstream(path, std::ios::binary).read(head, sizeof head);
    return std::memcmp(head, "\x89PNG", 4) == 0;
}

template <class T>
T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    if (!init.IsOk() || argc < 2) {
        std::fprintf(stderr, "usage: photoviewer-reader-bench FILE [RUNS]\n");
        return 2;
    }
    wxLog::EnableLogging(false);
    const wxString path = wxString::FromUTF8(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool png = isPng(argv[1]);
    TiffHandler ourTiff;
    wxTIFFHandler frameworkTiff;
    PngHandler ourPng;
    wxPNGHandler frameworkPng;
    wxImageHandler* readers[] = {png ? static_cast<wxImageHandler*>(&ourPng) : &ourTiff,
                                 png ? static_cast<wxImageHandler*>(&frameworkPng) : &frameworkTiff};
    const char* names[] = {"ours", "framework", "pngtopnm"};
    const int kinds = png ? 3 : 2;
    std::vector<Figures> seen[3];
    for (int i = 0; i < runs; ++i)
        for (int r = 0; r < kinds; ++r) {
            Figures f;
            const bool done = r < 2 ? decodeApart(*readers[r], path, f) : toolApart(names[r], argv[1], f);
            if (!done) {
                std::fprintf(stderr, "%s: cannot decode %s\n", names[r], argv[1]);
                return 1;
            }
            seen[r].push_back(f);
        }
    // The tool's picture is the decoders'.
    for (Figures& f : seen[2]) {
        f.width = seen[0][0].width;
        f.height = seen[0][0].height;
    }
    for (int r = 0; r < kinds; ++r) {
        std::vector<double> ms;
        std::vector<long> faults, peak;
        for (const Figures& f : seen[r]) {
            ms.push_back(f.ms);
            faults.push_back(f.faults);
            peak.push_back(f.peakKb);
        }
        const double megapixels = double(seen[r][0].width) * seen[r][0].height / 1e6;
        std::printf("%-10s %dx%d  median_ms %.1f  ms_per_MP %.2f  faults %ld  peak_kb %ld\n", names[r],
                    seen[r][0].width, seen[r][0].height, median(ms), median(ms) / megapixels,
                    median(faults), median(peak));
    }
    return 0;
}
