// photoviewer-bench: what a catalogue costs the viewer, each figure the
// median of several runs and each ratio between figures of the same run.
//
//   load       readCatalogue (the program's loader and records) against
//              wxImage::LoadFile of the same files one after another, and
//              against a bare libjpeg-turbo decode into memory;
//   start-up   the real program, from its start to its window on screen,
//              against LoadFile's time plus its start on an empty catalogue;
//   selection  imageShow::setImage against Scale(HIGH) plus wxBitmap of the
//              same picture, and a simulated click to the new picture painted;
//   memory     peak memory above an empty catalogue against the pixel bytes;
//   small      10 000 small pictures: load, list fill, frame shown;
//   paths      finding the files of image paths written for another system;
//   list       the real window on 200, 2 000 and 20 000 photos: a key or a
//              click to the new picture painted, the list's fill and first
//              layout; and Down to the next 12 MP picture painted, with the
//              neighbours prepared while idle and without;
//   memcheck   the load with the memory checks against the load with a
//              budget that reads nothing, and the checks' own cost;
//   reserve    what the program takes beyond its pictures once its window,
//              a fitted picture and the log's window are up;
//   finish     12 MP JPEGs turned by their Exif orientation or converted
//              from a Display P3 profile at load, against the same plain;
//   fullscreen the next photo in the full-screen window, prepared while
//              idle and fitted afresh, 12 and 24 MP pictures, on X servers
//              of 1920x1080 and 3840x2160 of its own; the bitmaps it holds.
//   threads    the program's start-up on 40 x 12 MP, 20 x 24 MP JPEG, 20 x
//              12 MP HEIC and AVIF, 2000 VGA JPEGs and a mixed set with 1, 2,
//              4, 8 and all the cores decoding (PHOTOVIEWER_THREADS), against
//              one and against the floor: every file of the set decoded by
//              its library's reader in as many processes of the benchmark, no
//              viewer; its peak memory against one; and ten Down presses 40 ms apart through 24 MP
//              photos in a 1200 x 900 window: the last one's picture after
//              the last press, with one thread and with all;
//   sandbox    the program's start-up at 8 threads with its pictures decoded
//              in the sandboxed helpers, against the same decoding in its
//              own process (PHOTOVIEWER_DECODE=in-process) in turn in each
//              round: 40 x 12 MP JPEG, 20 x 12 MP HEIC, 10 000 small JPEGs;
//              each pair's ratio, and the peak memory of the program itself;
//   reduce     a 6000 x 4000 picture reduced to 1198 x 798 (a 24 MP photo in
//              the 1200 x 900 window) by the framework's Scale(HIGH) and by
//              reducedCopy on 1, 2, 4, 8 and all the cores, RGB and RGBA.
//
// It needs an X server of its own (xvfb-run) and the folder that
// bench/make-inputs writes. scripts/bench builds and runs it.
//
//   photoviewer-bench INPUTS [--program PATH] [--runs N] [--only SECTION,...]
//                            [--sets CATALOGUE,...]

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
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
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
#include "fullscreen.h"
#include "fullscreenlayout.h"
#include "imageshow.h"
#include "load/threads.h"
#include "main.h"
#include "memory/budget.h"
#include "picture/bmp.h"
#include "picture/handlers.h"
#include "picture/ico.h"
#include "picture/libraryneed.h"
#include "picture/reduce.h"
#include "zoomedpart.h"
#include "zoomlayout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

const char* const kTitle = "Visualisation de photos";

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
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
        if (runs.empty())
            return "-";
        char buf[96];
        const auto mm = std::minmax_element(runs.begin(), runs.end());
        std::snprintf(buf, sizeof buf, "%.1f %s [%.1f..%.1f]", med(), unit, *mm.first,
                      *mm.second);
        return buf;
    }
};

std::string ratio(double a, double b)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", b > 0 ? a / b : 0.0);
    return buf;
}

// The median of the ratios of runs made side by side: steadier than the
// ratio of the medians when the machine's speed drifts during the bench.
std::string pairedRatio(const Figure& a, const Figure& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.runs.size() && i < b.runs.size(); ++i)
        if (b.runs[i] > 0)
            r.push_back(a.runs[i] / b.runs[i]);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", median(r));
    return buf;
}

void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::fflush(stdout);
}

// Peak and current resident memory of a process, in kB, from /proc.
long statusField(const std::string& pid, const char* field)
{
    FILE* f = std::fopen(("/proc/" + pid + "/status").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t len = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, len) == 0 && line[len] == ':')
            value = std::atol(line + len + 1);
    std::fclose(f);
    return value;
}

// The picture paths of a catalogue document, in order.
std::vector<wxString> picturesOf(const wxString& xml)
{
    std::vector<wxString> files;
    wxXmlDocument doc;
    if (!doc.Load(xml))
        return files;
    for (const wxXmlNode* p = doc.GetRoot()->GetChildren(); p; p = p->GetNext())
        for (const wxXmlNode* f = p->GetChildren(); f; f = f->GetNext())
            if (f->GetName() == "img")
                files.push_back(f->GetNodeContent());
    return files;
}

// The picture files of the catalogue in `dir`, as absolute paths.
std::vector<wxString> filesOf(const wxString& dir)
{
    std::vector<wxString> files = picturesOf(dir + "/photos.xml");
    for (wxString& f : files) {
        wxFileName name(f);
        if (name.MakeAbsolute(dir))
            f = name.GetFullPath();
    }
    return files;
}

// The floor of a start-up: every file decoded by the reader registered for
// it (its library, straight into the picture) on `workers` processes of
// this one taking the files in turn, each picture let go once made;
// milliseconds. Processes, as the viewer's helpers are: eight libheif and
// libde265 decodings side by side in one process take six times what eight
// processes do.
double decodedInProcesses(const std::vector<wxString>& files, size_t workers)
{
    void* shared = mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return 0;
    auto* next = new (shared) std::atomic<size_t>(0);
    std::fflush(stdout);
    const auto t0 = Clock::now();
    std::vector<pid_t> children;
    for (size_t w = 0; w < workers; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            wxLogNull quiet;
            for (size_t i; (i = next->fetch_add(1)) < files.size();) {
                wxImage picture;
                picture.LoadFile(files[i]);
            }
            _exit(0);
        }
        if (pid > 0)
            children.push_back(pid);
    }
    for (const pid_t pid : children)
        waitpid(pid, nullptr, 0);
    const double ms = msSince(t0);
    munmap(shared, sizeof(std::atomic<size_t>));
    return ms;
}

size_t pixelBytes(const wxImage& im)
{
    if (!im.IsOk())
        return 0;
    const size_t n = size_t(im.GetWidth()) * im.GetHeight();
    return n * 3 + (im.HasAlpha() ? n : 0);
}

bool samePixels(const wxImage& a, const wxImage& b)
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
    std::unique_ptr<unsigned char, decltype(&std::free)> data{nullptr, &std::free};
    int width = 0, height = 0;
};

bool decodeJpeg(const char* path, RawPicture& out)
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
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    const size_t stride = size_t(out.width) * 3;
    out.data.reset(static_cast<unsigned char*>(std::malloc(stride * out.height)));
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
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

bool yieldUntil(const std::function<bool()>& done, double seconds = 10)
{
    const auto t0 = Clock::now();
    while (!done()) {
        if (msSince(t0) > seconds * 1000)
            return false;
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    return true;
}

void settle()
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
        return only.empty() || std::find(only.begin(), only.end(), section) != only.end();
    }
    bool wantsSet(const char* name) const
    {
        return sets.empty() || std::find(sets.begin(), sets.end(), name) != sets.end();
    }
};

// ---------------------------------------------------------------- load

struct LoadResult
{
    size_t files = 0;
    double megapixels = 0;
    Figure catalogue, loadFile, libjpeg;            // wall-clock time
    Figure catalogueCpu, loadFileCpu, libjpegCpu;   // the thread's processor time
    bool identical = false, libjpegIdentical = false;
};

double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs `work` in a child process and adds its wall-clock and processor
// times to the figures. Each run starts from the same state of the heap,
// this process's: how much of the memory a run needs is already mapped,
// and where, otherwise depends on what the runs before it freed, and that
// moves a run's time by a fifth either way.
void timed(Figure& wall, Figure& cpu, const std::function<void()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double c0 = threadCpuMs();
        const auto t0 = Clock::now();
        work();
        const double times[2] = {msSince(t0), threadCpuMs() - c0};
        if (write(fds[1], times, sizeof times) != sizeof times)
            _exit(1);
        _exit(0);   // nothing to tidy: the memory goes with the process
    }
    close(fds[1]);
    double times[2];
    const bool ok = pid > 0 && read(fds[0], times, sizeof times) == sizeof times;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    if (ok) {
        wall.runs.push_back(times[0]);
        cpu.runs.push_back(times[1]);
    }
}

LoadResult measureLoad(const wxString& dir, int runs, bool jpeg)
{
    LoadResult r;
    wxSetWorkingDirectory(dir);
    const std::vector<wxString> files = picturesOf("photos.xml");
    r.files = files.size();

    // Each way keeps what it loads, as the catalogue does.
    const auto viaCatalogue = [&](Figure& wall, Figure& cpu) {
        Catalogue c;
        timed(wall, cpu, [&] { readCatalogue("photos.xml", c); });
    };
    const auto viaLoadFile = [&](Figure& wall, Figure& cpu) {
        std::vector<wxImage> images(files.size());
        timed(wall, cpu, [&] {
            for (size_t i = 0; i < files.size(); ++i)
                images[i].LoadFile(files[i]);
        });
    };
    const auto viaLibjpeg = [&](Figure& wall, Figure& cpu) {
        std::vector<RawPicture> pictures(files.size());
        timed(wall, cpu, [&] {
            for (size_t i = 0; i < files.size(); ++i)
                decodeJpeg(files[i].fn_str(), pictures[i]);
        });
    };

    // Same pixels both ways, and the sizes for the report.
    {
        Catalogue c;
        readCatalogue("photos.xml", c);
        r.identical = c.size() == files.size();
        r.libjpegIdentical = jpeg;
        for (size_t i = 0; i < files.size() && i < c.size(); ++i) {
            wxImage im(files[i]);
            r.identical = r.identical && samePixels(c[i]->image, im);
            r.megapixels += double(im.GetWidth()) * im.GetHeight() / 1e6;
            if (jpeg && i < 3) {
                RawPicture raw;
                decodeJpeg(files[i].fn_str(), raw);
                r.libjpegIdentical = r.libjpegIdentical && raw.width == im.GetWidth() &&
                                     raw.height == im.GetHeight() &&
                                     std::memcmp(raw.data.get(), im.GetData(),
                                                 size_t(raw.width) * raw.height * 3) == 0;
            }
        }
    }

    std::vector<std::function<void()>> ways = {
        [&] { viaCatalogue(r.catalogue, r.catalogueCpu); },
        [&] { viaLoadFile(r.loadFile, r.loadFileCpu); },
    };
    if (jpeg)
        ways.push_back([&] { viaLibjpeg(r.libjpeg, r.libjpegCpu); });
    // One warm-up of each, then the runs, the order turning from run to run.
    for (auto& way : ways)
        way();
    for (Figure* f : {&r.catalogue, &r.loadFile, &r.libjpeg, &r.catalogueCpu, &r.loadFileCpu,
                      &r.libjpegCpu})
        f->runs.clear();
    for (int run = 0; run < runs; ++run)
        for (size_t k = 0; k < ways.size(); ++k)
            ways[(run + k) % ways.size()]();
    return r;
}

// ---------------------------------------------------------------- memory

// Peak memory of a fresh process of this program that loads one folder's
// catalogue, either through readCatalogue or through LoadFile.
struct MemoryResult
{
    long hwmKb = -1;
    long long rawBytes = 0;
};

std::string selfPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    buf[n] = '\0';
    return buf;
}

MemoryResult childMemory(const char* mode, const wxString& dir)
{
    MemoryResult m;
    const std::string cmd = "'" + selfPath() + "' --memory-child " + mode + " '" +
                            std::string(dir.utf8_str()) + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return m;
    char line[256];
    while (std::fgets(line, sizeof line, p))
        std::sscanf(line, "hwm %ld raw %lld", &m.hwmKb, &m.rawBytes);
    pclose(p);
    return m;
}

int memoryChild(const wxString& mode, const wxString& dir)
{
    wxSetWorkingDirectory(dir);
    long long raw = 0;
    if (mode == "catalogue") {
        Catalogue c;
        readCatalogue("photos.xml", c);
        for (const auto& p : c)
            raw += pixelBytes(p->image);
        std::printf("hwm %ld raw %lld\n", statusField("self", "VmHWM"), raw);
    } else {
        const std::vector<wxString> files = picturesOf("photos.xml");
        std::vector<wxImage> images(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            images[i].LoadFile(files[i]);
            raw += pixelBytes(images[i]);
        }
        std::printf("hwm %ld raw %lld\n", statusField("self", "VmHWM"), raw);
    }
    return 0;
}

// ---------------------------------------------------------------- fullscreen

// Run in a process of its own on an X server of the screen's size
// (--fullscreen-child RUNS): the full-screen window on four pictures held
// in memory, each of one colour, and the time from the call that shows the
// next one to its colour on the screen, watched from a thread of its own.
double fullScreenToPainted(FullScreen* fs, size_t next, const wxColour& colour)
{
    std::atomic<bool> seen{false}, stop{false};
    Clock::time_point when;
    const wxSize half = fs->canvas()->GetClientSize() / 2;
    const wxPoint where = fs->canvas()->ClientToScreen(wxPoint(half.x, half.y));
    const unsigned long wanted = (unsigned long)(colour.Red()) << 16 |
                                 (unsigned long)(colour.Green()) << 8 | colour.Blue();
    const auto t0 = Clock::now();
    std::thread watcher([&] {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        while (!stop) {
            XImage* im = XGetImage(display, DefaultRootWindow(display), where.x, where.y, 1, 1,
                                   AllPlanes, ZPixmap);
            const unsigned long px = im ? XGetPixel(im, 0, 0) & 0xffffff : ~0ul;
            if (im)
                XDestroyImage(im);
            if (px == wanted) {
                when = Clock::now();
                seen = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        XCloseDisplay(display);
    });
    fs->show(next);
    yieldUntil([&] { return seen.load(); }, 10);
    stop = true;
    watcher.join();
    return seen ? std::chrono::duration<double, std::milli>(when - t0).count() : -1;
}

void fullScreenChild(int runs)
{
    const wxColour colours[] = {wxColour(200, 30, 30), wxColour(30, 200, 30),
                                wxColour(30, 30, 200), wxColour(200, 200, 30)};
    auto* owner = new wxFrame(nullptr, wxID_ANY, kTitle, wxPoint(0, 0), wxSize(450, 340));
    owner->Show(true);
    yieldUntil([&] { return owner->IsShownOnScreen(); });
    for (const wxSize picture : {wxSize(4000, 3000), wxSize(6000, 4000)}) {
        Catalogue photos;
        for (int i = 0; i < 4; ++i) {
            photos.push_back(std::make_unique<Photo>(i, wxString::Format("p%d", i), "Lieu",
                                                     "2026", "Theme"));
            wxImage& im = photos.back()->image;
            im.Create(picture.x, picture.y, false);
            const wxColour& c = colours[i];
            im.SetRGB(wxRect(picture), c.Red(), c.Green(), c.Blue());
        }
        const long rss0 = statusField("self", "VmRSS");
        auto* fs = new FullScreen(owner, photos, 0, FullScreenOptions(), nullptr);
        yieldUntil([&] { return fs->canvas()->IsShownOnScreen(); });
        settle();
        Figure with, without;
        size_t at = 0;
        for (int run = 0; run < 2 * (runs + 1); ++run) {
            const bool prepared = run % 2 == 0;
            const size_t next = (at + 1) % photos.size();
            // Idle time, as between two presses of a person looking.
            yieldUntil([&] {
                wxTheApp->ProcessIdle();
                return fs->bitmaps().has(&photos[next]->image);
            });
            settle();
            if (!prepared)
                fs->forgetPrepared();
            const double ms = fullScreenToPainted(fs, next, colours[next]);
            at = next;
            if (run >= 2 && ms >= 0)
                (prepared ? with : without).runs.push_back(ms);
        }
        // Between the first photo and the last, with both neighbours made.
        fs->show(1);
        yieldUntil([&] {
            wxTheApp->ProcessIdle();
            return fs->bitmaps().size() == 3;
        });
        settle();
        const long rss1 = statusField("self", "VmRSS");
        const wxSize screen = fs->canvas()->GetClientSize();
        std::printf("%.0f MP, next photo in full screen %dx%d: prepared %s, fitted afresh %s; "
                    "bitmaps held %zu, %.1f MB; resident growth since it opened %+.1f MB\n",
                    picture.x * picture.y / 1e6, screen.x, screen.y, with.str().c_str(),
                    without.str().c_str(), fs->bitmaps().size(), fs->bitmapBytes() / 1e6,
                    (rss1 - rss0) / 1024.0);
        std::fflush(stdout);
        fs->leave();
        settle();
    }
    owner->Destroy();
}

// ---------------------------------------------------------------- reserve

// Run in a process of its own (--reserve-child DIR): the program's frame on
// the catalogue in DIR, made larger, then its log's window, measured while
// open. Prints the growth of the address space and
// of resident memory from before the frame, less the pictures' pixels.
class ReserveProbe : public wxTimer
{
public:
    explicit ReserveProbe(const wxString& dir)
    {
        wxSetWorkingDirectory(dir);
        size0 = statusField("self", "VmSize");
        rss0 = statusField("self", "VmRSS");
        frame = new MyFrame(kTitle, wxPoint(50, 50), wxSize(450, 340));
        for (const auto& p : frame->catalogue)
            raw += pixelBytes(p->image);
        frame->Show(true);
        frame->SetSize(1200, 900);   // a larger picture area to draw
        Start(50);
    }

    void Notify() override
    {
        measure();
        wxDialog* modal = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
                modal = d;
        if (modal) {
            modal->EndModal(wxID_OK);
            ++closed;
        } else if (closed >= 1 || ++ticks > 600) {
            Stop();
            std::printf("reserve size %ld rss %ld raw %lld\n", sizeMax - size0, rssMax - rss0,
                        raw);
            std::fflush(stdout);
            frame->Destroy();
            wxTheApp->ExitMainLoop();
        }
    }

private:
    void measure()
    {
        sizeMax = std::max(sizeMax, statusField("self", "VmSize"));
        rssMax = std::max(rssMax, statusField("self", "VmRSS"));
    }

    MyFrame* frame;
    long size0, rss0, sizeMax = 0, rssMax = 0;
    long long raw = 0;
    int closed = 0, ticks = 0;
};

// ---------------------------------------------------------------- start-up

// Starts the real program in a folder and watches the X server for its
// window: the time to the window mapped, then to its answer to a
// _NET_WM_PING, which the toolkit gives from its event loop once it runs.
struct Launch
{
    double mappedMs = 0, answersMs = 0;
    long hwmKb = -1;
};

int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

class Launcher
{
public:
    Launcher()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        XSetErrorHandler(ignoreXErrors);
        root = DefaultRootWindow(display);
        wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
        netWmPing = XInternAtom(display, "_NET_WM_PING", False);
        XSelectInput(display, root, SubstructureNotifyMask);
        XSync(display, False);
    }
    ~Launcher()
    {
        if (display)
            XCloseDisplay(display);
    }
    bool ok() const { return display != nullptr; }

    bool run(const std::string& program, const wxString& dir, Launch& out)
    {
        drain();
        const std::string cwd(dir.utf8_str());
        const auto t0 = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            return false;

        Window window = 0;
        bool answered = false;
        while (!answered && msSince(t0) < 60000) {
            if (!XPending(display)) {
                pollfd fd{ConnectionNumber(display), POLLIN, 0};
                poll(&fd, 1, 20);
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid)
                    return false;   // it ended before showing anything
                continue;
            }
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == MapNotify && !window) {
                char* name = nullptr;
                if (XFetchName(display, e.xmap.window, &name) && name &&
                    std::strcmp(name, kTitle) == 0) {
                    out.mappedMs = msSince(t0);
                    window = e.xmap.window;
                    ping(window);
                }
                if (name)
                    XFree(name);
            } else if (e.type == ClientMessage && window &&
                       e.xclient.message_type == wmProtocols &&
                       Atom(e.xclient.data.l[0]) == netWmPing &&
                       Window(e.xclient.data.l[2]) == window) {
                out.answersMs = msSince(t0);
                answered = true;
            }
        }
        out.hwmKb = statusField(std::to_string(pid), "VmHWM");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        drain();
        return answered;
    }

private:
    void ping(Window w)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = wmProtocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(netWmPing);
        e.xclient.data.l[1] = CurrentTime;
        e.xclient.data.l[2] = long(w);
        XSendEvent(display, w, False, NoEventMask, &e);
        XFlush(display);
    }
    void drain()
    {
        XSync(display, False);
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
        }
    }

    Display* display = nullptr;
    Window root = 0;
    Atom wmProtocols = 0, netWmPing = 0;
};

// ---------------------------------------------------------------- screen

// One pixel of the screen as the X server has it.
class ScreenPixel
{
public:
    ScreenPixel() : display(XOpenDisplay(nullptr)) {}
    ~ScreenPixel()
    {
        if (display)
            XCloseDisplay(display);
    }
    wxColour at(const wxPoint& p) const
    {
        XImage* im = XGetImage(display, DefaultRootWindow(display), p.x, p.y, 1, 1, AllPlanes,
                               ZPixmap);
        if (!im)
            return wxColour();
        const unsigned long px = XGetPixel(im, 0, 0);
        const auto channel = [px](unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<unsigned char>((px >> shift) & mask);
        };
        const wxColour c(channel(im->red_mask), channel(im->green_mask), channel(im->blue_mask));
        XDestroyImage(im);
        return c;
    }

private:
    Display* display;
};

// Keys and clicks sent straight to the X server, which return at once
// (the framework's simulator waits a while after each): the time from one
// to its effect on screen is the program's.
class XInput
{
public:
    XInput() : display(XOpenDisplay(nullptr)) {}
    ~XInput()
    {
        if (display)
            XCloseDisplay(display);
    }
    void key(KeySym sym)
    {
        if (!display)
            return;
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    }
    void click()
    {
        if (!display)
            return;
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }

private:
    Display* display;
};

// ---------------------------------------------------------------- the run

class Bench
{
public:
    explicit Bench(const Options& o) : opt(o) {}

    void run()
    {
        header();
        if (opt.wants("load"))
            load();
        if (opt.wants("memory"))
            memory();
        if (opt.wants("startup"))
            startup();
        if (opt.wants("select"))
            selection();
        if (opt.wants("click"))
            click();
        if (opt.wants("small"))
            small();
        if (opt.wants("paths"))
            paths();
        if (opt.wants("list"))
            list();
        if (opt.wants("memcheck"))
            memcheck();
        if (opt.wants("reserve"))
            reserve();
        if (opt.wants("finish"))
            finish();
        if (opt.wants("shapes"))
            shapes();
        if (opt.wants("fullscreen"))
            fullScreen();
        if (opt.wants("threads"))
            threads();
        if (opt.wants("sandbox"))
            sandbox();
        if (opt.wants("reduce"))
            reduce();
        if (opt.wants("zoom"))
            zoom();
    }

private:
    wxString in(const char* name) const { return opt.inputs + "/" + name; }

    void header()
    {
        char date[64];
        const time_t now = time(nullptr);
        strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %Z", localtime(&now));
        std::string cpu = "?";
        if (FILE* f = std::fopen("/proc/cpuinfo", "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "model name", 10) == 0) {
                    cpu = std::strchr(line, ':') + 2;
                    cpu.erase(cpu.find_last_not_of("\n ") + 1);
                    break;
                }
            std::fclose(f);
        }
        say("photoviewer-bench  %s\n", date);
        say("machine: %s, %ld cores, %s\n", std::string(wxGetHostName().utf8_str()).c_str(),
            sysconf(_SC_NPROCESSORS_ONLN), cpu.c_str());
        say("%s, libjpeg-turbo API %d; every figure is the median of %d runs "
            "[smallest..largest]\n\n",
            std::string(wxGetLibraryVersionInfo().GetVersionString().utf8_str()).c_str(),
            JPEG_LIB_VERSION, opt.runs);
    }

    void load()
    {
        say("== load: readCatalogue against wxImage::LoadFile of the same files, one "
            "after another (target <= 1.03), and against bare libjpeg-turbo\n");
        const struct
        {
            const char* name;
            bool jpeg;
        } sets[] = {{"jpeg12-420", true}, {"jpeg12-444", true}, {"jpeg24-420", true},
                    {"jpeg24-444", true}, {"png12", false},     {"png12-alpha", false}};
        for (const auto& s : sets) {
            if (!opt.wantsSet(s.name))
                continue;
            const LoadResult r = measureLoad(in(s.name), opt.runs, s.jpeg);
            say("%-12s %3zu files %4.0f MP  readCatalogue %s  LoadFile %s\n", s.name, r.files,
                r.megapixels, r.catalogue.str().c_str(), r.loadFile.str().c_str());
            if (s.jpeg)
                say("%-12s libjpeg %s\n", "", r.libjpeg.str().c_str());
            say("%-12s load ratio %s (median of the runs' ratios; of the medians %s, of "
                "processor times %s)",
                "", pairedRatio(r.catalogue, r.loadFile).c_str(),
                ratio(r.catalogue.med(), r.loadFile.med()).c_str(),
                ratio(r.catalogueCpu.med(), r.loadFileCpu.med()).c_str());
            if (s.jpeg)
                say("\n%-12s against libjpeg %s (LoadFile against libjpeg %s)", "",
                    pairedRatio(r.catalogue, r.libjpeg).c_str(),
                    pairedRatio(r.loadFile, r.libjpeg).c_str());
            say("\n%-12s pixels %s%s\n", "",
                r.identical ? "identical to LoadFile's" : "DIFFER FROM LoadFile's",
                s.jpeg ? (r.libjpegIdentical ? " and libjpeg's" : ", NOT to libjpeg's") : "");
        }
        say("\n");
    }

    // The same 12 MP JPEGs turned (Exif Orientation 6) or tagged Display
    // P3, loaded by readCatalogue, against the plain ones: what turning and
    // converting at load cost.
    void finish()
    {
        say("== finish: readCatalogue of 12 MP JPEGs with Orientation 6 or a Display P3 "
            "profile against the same JPEGs plain (target <= 1.15), peak memory against the "
            "pixel bytes (target <= 1.05)\n");
        const LoadResult plain = measureLoad(in("jpeg12-plain"), opt.runs, false);
        const MemoryResult emptyCat = childMemory("catalogue", in("empty"));
        const MemoryResult plainMem = childMemory("catalogue", in("jpeg12-plain"));
        say("%-13s %3zu files  readCatalogue %s  memory +%.1f MB for %.1f MB of pixels "
            "(ratio %s)\n",
            "jpeg12-plain", plain.files, plain.catalogue.str().c_str(),
            (plainMem.hwmKb - emptyCat.hwmKb) / 1024.0, plainMem.rawBytes / 1e6,
            ratio(double(plainMem.hwmKb - emptyCat.hwmKb) * 1024, double(plainMem.rawBytes)).c_str());
        for (const char* name : {"jpeg12-o6", "jpeg12-p3"}) {
            const LoadResult r = measureLoad(in(name), opt.runs, false);
            const MemoryResult m = childMemory("catalogue", in(name));
            say("%-13s %3zu files  readCatalogue %s  against plain %s (of the medians %s)  "
                "memory +%.1f MB for %.1f MB of pixels (ratio %s)\n",
                name, r.files, r.catalogue.str().c_str(),
                pairedRatio(r.catalogue, plain.catalogue).c_str(),
                ratio(r.catalogue.med(), plain.catalogue.med()).c_str(),
                (m.hwmKb - emptyCat.hwmKb) / 1024.0, m.rawBytes / 1e6,
                ratio(double(m.hwmKb - emptyCat.hwmKb) * 1024, double(m.rawBytes)).c_str());
        }
        say("\n");
    }

    void memory()
    {
        say("== memory: peak (VmHWM) of a process loading the catalogue, above the same "
            "on an empty catalogue, against the pixel bytes w*h*3 (+w*h alpha) "
            "(target <= 1.03)\n");
        const MemoryResult emptyCat = childMemory("catalogue", in("empty"));
        const MemoryResult emptyBare = childMemory("loadfile", in("empty"));
        say("empty catalogue: %ld kB through readCatalogue, %ld kB through LoadFile\n",
            emptyCat.hwmKb, emptyBare.hwmKb);
        for (const char* name : {"jpeg12-420", "jpeg12-444", "jpeg24-420", "jpeg24-444", "png12",
                                 "png12-alpha", "small"}) {
            if (!opt.wantsSet(name))
                continue;
            std::vector<double> cat, bare;
            long long raw = 0;
            for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
                const MemoryResult c = childMemory("catalogue", in(name));
                const MemoryResult b = childMemory("loadfile", in(name));
                cat.push_back(double(c.hwmKb - emptyCat.hwmKb) * 1024);
                bare.push_back(double(b.hwmKb - emptyBare.hwmKb) * 1024);
                raw = c.rawBytes;
            }
            say("%-12s pixels %7.1f MB  readCatalogue +%7.1f MB  ratio %s   LoadFile +%7.1f "
                "MB  ratio %s\n",
                name, raw / 1e6, median(cat) / 1e6, ratio(median(cat), double(raw)).c_str(),
                median(bare) / 1e6, ratio(median(bare), double(raw)).c_str());
            if (std::string(name) == "jpeg12-420")
                raw12 = raw;
        }
        say("\n");
    }

    void startup()
    {
        say("== start-up: the program (%s) from its start to its window mapped on the X "
            "server, and to its event loop answering, against LoadFile of the same pictures "
            "(in a fresh process, as the program's) plus the program's start on an empty "
            "catalogue, measured side by side (target <= 1.05)\n",
            opt.program.c_str());
        Launcher launcher;
        if (!launcher.ok()) {
            say("no X display\n\n");
            return;
        }
        wxSetWorkingDirectory(in("jpeg12-420"));
        const std::vector<wxString> files = picturesOf("photos.xml");
        Figure emptyMap, emptyAnswer, fullMap, fullAnswer, bare, bareCpu;
        std::vector<double> emptyHwm, fullHwm, ratios;
        Launch l;
        launcher.run(opt.program, in("empty"), l);   // warm-up
        launcher.run(opt.program, in("jpeg12-420"), l);
        for (int run = 0; run < opt.runs; ++run) {
            Launch empty, full;
            if (!launcher.run(opt.program, in("empty"), empty) ||
                !launcher.run(opt.program, in("jpeg12-420"), full))
                continue;
            timed(bare, bareCpu, [&] {
                std::vector<wxImage> images(files.size());
                for (size_t i = 0; i < files.size(); ++i)
                    images[i].LoadFile(files[i]);
            });
            emptyMap.runs.push_back(empty.mappedMs);
            emptyAnswer.runs.push_back(empty.answersMs);
            emptyHwm.push_back(empty.hwmKb);
            fullMap.runs.push_back(full.mappedMs);
            fullAnswer.runs.push_back(full.answersMs);
            fullHwm.push_back(full.hwmKb);
            ratios.push_back(full.mappedMs / (empty.mappedMs + bare.runs.back()));
        }
        say("empty catalogue:  mapped %s  answers %s\n", emptyMap.str().c_str(),
            emptyAnswer.str().c_str());
        say("12 x 12 MP JPEG:  mapped %s  answers %s\n", fullMap.str().c_str(),
            fullAnswer.str().c_str());
        say("bare LoadFile of the 12 files: %s\n", bare.str().c_str());
        say("start-up ratio: mapped / (empty mapped + LoadFile) = %.3f (median of the runs' "
            "ratios; of the medians %s)\n",
            median(ratios), ratio(fullMap.med(), emptyMap.med() + bare.med()).c_str());
        if (raw12 <= 0) {
            Catalogue c;
            readCatalogue("photos.xml", c);
            for (const auto& p : c)
                raw12 += pixelBytes(p->image);
        }
        if (!fullHwm.empty())
            say("program's peak memory above the empty catalogue: %.1f MB for %.1f MB of "
                "pixels, ratio %s\n",
                (median(fullHwm) - median(emptyHwm)) * 1024 / 1e6, raw12 / 1e6,
                ratio((median(fullHwm) - median(emptyHwm)) * 1024, double(raw12)).c_str());
        say("\n");
    }

    void selection()
    {
        say("== selection: imageShow::setImage (fit, reduction, bitmap) against "
            "Scale(HIGH) + wxBitmap of the same picture (target <= 1.05)\n");
        for (const char* name : {"jpeg12-420", "jpeg24-420"}) {
            wxImage picture(in(name) + "/p01.jpg");
            for (const wxSize area : {wxSize(298, 198), wxSize(1000, 700)}) {
                Figure view, bare;
                selectionIn(picture, area, view, bare);
                const wxSize fitted = fitSize(area, picture.GetSize());
                say("%dx%d into %4dx%-3d (%dx%d): setImage %s  bare %s  ratio %s (of the "
                    "medians %s)\n",
                    picture.GetWidth(), picture.GetHeight(), area.x, area.y, fitted.x, fitted.y,
                    view.str().c_str(), bare.str().c_str(), pairedRatio(view, bare).c_str(),
                    ratio(view.med(), bare.med()).c_str());
            }
        }
        say("\n");
    }

    void selectionIn(const wxImage& picture, const wxSize& area, Figure& view, Figure& bare)
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(400, 300));
        auto* show = new imageShow(frame, wxID_ANY);
        show->SetClientSize(area);
        frame->SetClientSize(show->GetSize());
        frame->Show(true);
        if (!yieldUntil([&] { return show->IsShownOnScreen() && show->GetClientSize() == area; })) {
            say("the view did not get its size (%dx%d)\n", show->GetClientSize().x,
                show->GetClientSize().y);
            frame->Destroy();
            return;
        }
        settle();
        wxImage shown = picture;   // setImage only reads it
        const wxSize fitted = fitSize(area, picture.GetSize());
        std::unique_ptr<wxBitmap> previous;
        const auto viaView = [&] {
            const auto t0 = Clock::now();
            show->setImage(&shown);
            const double ms = msSince(t0);
            show->Update();
            return ms;
        };
        const auto viaBare = [&] {
            const auto t0 = Clock::now();
            previous.reset();
            previous.reset(new wxBitmap(picture.Scale(fitted.x, fitted.y, wxIMAGE_QUALITY_HIGH)));
            return msSince(t0);
        };
        viaView();
        viaBare();
        for (int run = 0; run < opt.runs; ++run) {
            if (run % 2) {
                view.runs.push_back(viaView());
                bare.runs.push_back(viaBare());
            } else {
                bare.runs.push_back(viaBare());
                view.runs.push_back(viaView());
            }
        }
        if (!show->shownBitmap() || show->shownBitmap()->GetSize() != previous->GetSize())
            say("the view shows another size than the bare reduction\n");
        frame->Destroy();
        settle();
    }

    void click()
    {
        say("== click: a simulated click on a list item to its picture on screen, in the "
            "program's own frame (12 x 12 MP, 450x340 window)\n");
        wxSetWorkingDirectory(in("jpeg12-420"));
        auto* frame = new MyFrame(kTitle, wxPoint(50, 50), wxSize(450, 340));
        auto* list = wxDynamicCast(frame->FindWindow(ID_PHOTO_LIST), wxListCtrl);
        imageShow* view = frame->photoPanel->view;
        frame->Show(true);
        if (!list || !yieldUntil([&] { return view->IsShownOnScreen(); })) {
            say("the frame did not show\n\n");
            frame->Destroy();
            return;
        }
        settle();
        ScreenPixel screen;
        wxUIActionSimulator sim;
        // Where each item's picture shows its centre pixel, and its colour.
        const wxSize area = view->GetClientSize();
        struct Target
        {
            long item;
            wxPoint where;
            wxColour colour;
        };
        std::vector<Target> targets;
        for (long i = 0; i < 2 && size_t(i) < frame->catalogue.size(); ++i) {
            const wxImage& im = frame->catalogue[i]->image;
            const wxSize f = fitSize(area, im.GetSize());
            const wxImage scaled = im.Scale(f.x, f.y, wxIMAGE_QUALITY_HIGH);
            const wxPoint centre(f.x / 2, f.y / 2);
            targets.push_back({i, view->ClientToScreen(wxPoint((area.x - f.x) / 2 + centre.x,
                                                               (area.y - f.y) / 2 + centre.y)),
                               wxColour(scaled.GetRed(centre.x, centre.y),
                                        scaled.GetGreen(centre.x, centre.y),
                                        scaled.GetBlue(centre.x, centre.y))});
        }
        if (targets.size() < 2 || targets[0].colour == targets[1].colour) {
            say("no two pictures to tell apart\n\n");
            frame->Destroy();
            return;
        }
        Figure toPainted;
        for (int run = 0; run < opt.runs + 1; ++run) {
            const Target& t = targets[(run + 1) % 2];   // item 0 is shown first
            wxRect r;
            list->GetItemRect(t.item, r, wxLIST_RECT_LABEL);
            sim.MouseMove(list->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
            settle();
            const auto t0 = Clock::now();
            sim.MouseClick();
            const bool painted = yieldUntil([&] { return screen.at(t.where) == t.colour; }, 5);
            const double ms = msSince(t0);
            if (!painted) {
                say("the picture of item %ld did not appear\n", t.item);
                break;
            }
            if (run > 0)   // the first is a warm-up
                toPainted.runs.push_back(ms);
            settle();
        }
        say("click to picture painted: %s\n\n", toPainted.str().c_str());
        frame->Destroy();
        settle();
    }

    void small()
    {
        say("== 10 000 small pictures (160x120 JPEG): load, list fill, frame shown "
            "(target: frame in under 2 s)\n");
        const wxString dir = in("small");
        const LoadResult r = measureLoad(dir, opt.runs, true);
        say("load: readCatalogue %s  LoadFile %s  libjpeg %s\n", r.catalogue.str().c_str(),
            r.loadFile.str().c_str(), r.libjpeg.str().c_str());
        say("load ratio %s (median of the runs' ratios; of the medians %s, of processor "
            "times %s), against libjpeg %s; pixels %s\n",
            pairedRatio(r.catalogue, r.loadFile).c_str(),
            ratio(r.catalogue.med(), r.loadFile.med()).c_str(),
            ratio(r.catalogueCpu.med(), r.loadFileCpu.med()).c_str(),
            pairedRatio(r.catalogue, r.libjpeg).c_str(),
            r.identical ? "identical to LoadFile's" : "DIFFER FROM LoadFile's");

        // The frame's constructor, on this catalogue and on an empty one; the
        // difference, less the load, is what the list costs.
        Figure ctorSmall, ctorEmpty, fill, shownSmall;
        for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
            for (const bool full : {false, true}) {
                wxSetWorkingDirectory(full ? dir : in("empty"));
                auto t0 = Clock::now();
                auto* frame = new MyFrame(kTitle, wxPoint(50, 50), wxSize(450, 340));
                (full ? ctorSmall : ctorEmpty).runs.push_back(msSince(t0));
                t0 = Clock::now();
                frame->Show(true);
                yieldUntil([&] { return frame->IsShownOnScreen(); });
                frame->Update();
                if (full)
                    shownSmall.runs.push_back(msSince(t0));
                frame->Destroy();
                settle();
            }
        }
        // What MyFrame::fillList does, into the same kind of list.
        {
            Catalogue c;
            wxSetWorkingDirectory(dir);
            readCatalogue("photos.xml", c);
            for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
                auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
                auto* list = new PhotoList(frame, wxID_ANY, c);
                const auto t0 = Clock::now();
                list->showCatalogue();
                fill.runs.push_back(msSince(t0));
                frame->Destroy();
                settle();
            }
        }
        say("frame constructor, in this process: %s (empty catalogue %s)\n",
            ctorSmall.str().c_str(), ctorEmpty.str().c_str());
        say("list fill alone (%zu photos): %s\n", r.files, fill.str().c_str());
        say("Show to shown and painted: %s\n", shownSmall.str().c_str());

        Launcher launcher;
        if (launcher.ok()) {
            Figure map, answer;
            Launch l;
            for (int run = 0; run < std::max(1, opt.runs / 2); ++run)
                if (launcher.run(opt.program, dir, l)) {
                    map.runs.push_back(l.mappedMs);
                    answer.runs.push_back(l.answersMs);
                }
            say("the program: start to frame mapped %s, answering %s\n", map.str().c_str(),
                answer.str().c_str());
        }
        say("\n");
    }

    // What finding the file of an image path costs when the path does not
    // name it as written: 5000 photos of one folder, named as written, on
    // a line of their own, with backslashes, in capitals, with a trailing
    // dot, as a Windows path of another machine, and not at all; the
    // catalogue's foreign folders included.
    void paths()
    {
        const int count = 5000;
        say("== image paths: resolvePicturePath for %d photos of one folder of %d files\n",
            count, count);
        char templ[] = "/tmp/photoviewer-bench-paths-XXXXXX";
        if (!mkdtemp(templ)) {
            say("no temporary folder\n\n");
            return;
        }
        const wxString base = wxString::FromUTF8(templ);
        wxMkdir(base + "/album");
        wxArrayString names;
        for (int i = 0; i < count; ++i) {
            names.Add(wxString::Format("photo %05d.jpg", i));
            wxFile().Create(base + "/album/" + names.back());
        }
        // A folder changed in the last seconds is listed again at each
        // lookup; the figures are those of a folder left alone.
        wxSleep(3);
        const struct
        {
            const char* what;
            std::function<wxString(const wxString&)> written;
        } cases[] = {
            {"exact", [](const wxString& n) { return "album/" + n; }},
            {"own line", [](const wxString& n) { return "album/" + n + "\n    "; }},
            {"backslashes", [](const wxString& n) { return "album\\" + n; }},
            {"capitals", [](const wxString& n) { return "ALBUM\\" + n.Upper(); }},
            {"trailing dot", [](const wxString& n) { return "album/" + n + "."; }},
            {"drive letter", [](const wxString& n) { return "C:\\Users\\Marie\\album\\" + n; }},
            {"absent", [](const wxString& n) { return "ALBUM/absent " + n; }},
            {"absent, abs.", [](const wxString& n) { return "C:\\Photos\\ALBUM\\absent " + n; }},
        };
        for (const auto& c : cases) {
            std::vector<wxString> written;
            for (const wxString& n : names)
                written.push_back(c.written(n));
            Figure wall, cpu;
            for (int r = 0; r < opt.runs; ++r)
                timed(wall, cpu, [&] {
                    // As a load does: the catalogue's foreign folders once,
                    // then each path.
                    const ForeignFolders foreign = foreignFoldersOf(written, base);
                    for (const wxString& w : written)
                        resolvePicturePath(w, base, foreign);
                });
            say("%-12s %s  (%.2f us a photo)\n", c.what, wall.str().c_str(),
                wall.med() * 1000 / count);
        }
        wxFileName::Rmdir(base, wxPATH_RMDIR_RECURSIVE);
        say("\n");
    }


    // The window at the centre of the view shows `colour`: the picture is painted.
    struct Probe
    {
        wxPoint where;
        wxColour colour;
    };

    // Presses or clicks (`act`) and waits for the probe; the time taken, or -1.
    // The screen is watched from a thread of its own, with its own
    // connection to the X server: the program's idle work, which runs in
    // this thread's event loop, does not hide when the picture appeared.
    static double toPainted(const std::function<void()>& act, const Probe& probe,
                            const ScreenPixel&)
    {
        std::atomic<bool> seen{false}, stop{false};
        Clock::time_point when;
        const unsigned long wanted = (unsigned long)(probe.colour.Red()) << 16 |
                                     (unsigned long)(probe.colour.Green()) << 8 |
                                     probe.colour.Blue();
        const auto t0 = Clock::now();
        std::thread watcher([&] {
            Display* display = XOpenDisplay(nullptr);
            if (!display)
                return;
            while (!stop) {
                XImage* im = XGetImage(display, DefaultRootWindow(display), probe.where.x,
                                       probe.where.y, 1, 1, AllPlanes, ZPixmap);
                const unsigned long px = im ? XGetPixel(im, 0, 0) & 0xffffff : ~0ul;
                if (im)
                    XDestroyImage(im);
                if (px == wanted) {
                    when = Clock::now();
                    seen = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            XCloseDisplay(display);
        });
        act();
        yieldUntil([&] { return seen.load(); }, 10);
        stop = true;
        watcher.join();
        return seen ? std::chrono::duration<double, std::milli>(when - t0).count() : -1;
    }

    void list()
    {
        say("== list: the window on N photos (160x120 pictures of three colours in turn): "
            "Down, End/Home and a click to the new picture painted (target: 20 000 <= 1.2 x "
            "200), list fill and first layout\n");
        const wxString top = wxFileName::CreateTempFileName("photoviewer-list");
        wxRemoveFile(top);
        wxMkdir(top);
        const wxColour colours[] = {wxColour(255, 0, 0), wxColour(0, 255, 0), wxColour(0, 0, 255)};
        const char* files[] = {"r.png", "v.png", "b.png"};
        for (int i = 0; i < 3; ++i) {
            wxImage im(160, 120, false);
            im.SetRGB(wxRect(0, 0, 160, 120), colours[i].Red(), colours[i].Green(),
                      colours[i].Blue());
            im.SaveFile(top + "/" + files[i], wxBITMAP_TYPE_PNG);
        }
        const size_t counts[] = {200, 2000, 20000};
        Figure down[3], far[3], clicks[3], fills[3], layouts[3];
        for (int c = 0; c < 3; ++c) {
            const wxString dir = wxString::Format("%s/%zu", top, counts[c]);
            wxMkdir(dir);
            {
                std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n";
                for (size_t i = 0; i < counts[c]; ++i)
                    xml += "<photo><nom>Photo num\xc3\xa9ro " + std::to_string(i + 1) +
                           "</nom><img>../" + files[i % 3] + "</img><lieu>Nice</lieu></photo>\n";
                xml += "</photos>\n";
                FILE* f = std::fopen((dir + "/photos.xml").fn_str(), "wb");
                if (f) {
                    std::fwrite(xml.data(), 1, xml.size(), f);
                    std::fclose(f);
                }
            }
            wxSetWorkingDirectory(dir);
            auto* frame = new MyFrame(kTitle, wxPoint(50, 50), wxSize(450, 340));
            auto* photos = dynamic_cast<PhotoList*>(frame->FindWindow(ID_PHOTO_LIST));
            imageShow* view = frame->photoPanel->view;
            frame->Show(true);
            if (!photos || !yieldUntil([&] { return view->IsShownOnScreen(); })) {
                say("the frame did not show\n");
                frame->Destroy();
                continue;
            }
            settle();
            ScreenPixel screen;
            wxUIActionSimulator sim;
            XInput input;
            const wxPoint centre = view->ClientToScreen(
                wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 2));
            const auto probeFor = [&](long item) { return Probe{centre, colours[item % 3]}; };
            const auto clickItem = [&](long item) {
                wxRect r;
                photos->GetItemRect(item, r);
                sim.MouseMove(photos->rows()->ClientToScreen(r.GetPosition() +
                                                             wxPoint(20, r.height / 2)));
                settle();
                return toPainted([&] { input.click(); }, probeFor(item), screen);
            };
            clickItem(1);   // the list has the focus from here on
            settle();
            const long n = long(counts[c]);
            for (int run = 0; run < opt.runs + 1; ++run) {
                const long from = photos->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
                const double d = toPainted([&] { input.key(XK_Down); }, probeFor(from + 1), screen);
                settle();
                const double e = toPainted([&] { input.key(XK_End); }, probeFor(n - 1), screen);
                settle();
                const double h = toPainted([&] { input.key(XK_Home); }, probeFor(0), screen);
                settle();
                const double k = clickItem(run % 2 ? 1 : 2);
                settle();
                if (d < 0 || e < 0 || h < 0 || k < 0) {
                    say("%zu photos: a picture did not appear\n", counts[c]);
                    break;
                }
                if (run == 0)
                    continue;   // warm-up
                down[c].runs.push_back(d);
                far[c].runs.push_back(e);
                far[c].runs.push_back(h);
                clicks[c].runs.push_back(k);
            }
            // The list alone on the loaded catalogue: filled, then laid out and painted.
            for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
                auto* top = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(300, 500));
                auto* fresh = new PhotoList(top, wxID_ANY, frame->catalogue);
                fresh->SetMinSize(wxSize(100, 80));
                auto t0 = Clock::now();
                fresh->showCatalogue();
                fills[c].runs.push_back(msSince(t0));
                t0 = Clock::now();
                top->Show(true);
                yieldUntil([&] { return fresh->IsShownOnScreen(); });
                fresh->Update();
                layouts[c].runs.push_back(msSince(t0));
                top->Destroy();
                settle();
            }
            frame->Destroy();
            settle();
        }
        for (int c = 0; c < 3; ++c)
            say("%5zu photos: Down %s  End/Home %s  click %s  fill %s  first layout %s\n",
                counts[c], down[c].str().c_str(), far[c].str().c_str(), clicks[c].str().c_str(),
                fills[c].str("ms").c_str(), layouts[c].str().c_str());
        say("20 000 against 200: Down %s  End/Home %s  click %s\n",
            ratio(down[2].med(), down[0].med()).c_str(), ratio(far[2].med(), far[0].med()).c_str(),
            ratio(clicks[2].med(), clicks[0].med()).c_str());
        wxFileName::Rmdir(top, wxPATH_RMDIR_RECURSIVE);
        wxSetWorkingDirectory(opt.inputs);
        for (const wxSize& size : {wxSize(450, 340), wxSize(1150, 850)})
            switching(size);
        say("\n");
    }

    // Down through twelve 12 MP photos in a window of `size`: after an idle
    // pause in which the neighbours are prepared, and with them dropped.
    void switching(const wxSize& size)
    {
        wxSetWorkingDirectory(in("jpeg12-420"));
        auto* frame = new MyFrame(kTitle, wxPoint(0, 0), size);
        auto* photos = dynamic_cast<PhotoList*>(frame->FindWindow(ID_PHOTO_LIST));
        imageShow* view = frame->photoPanel->view;
        frame->Show(true);
        if (!photos || frame->catalogue.size() < 3 ||
            !yieldUntil([&] { return view->IsShownOnScreen(); })) {
            say("12 MP: the frame did not show\n");
            frame->Destroy();
            return;
        }
        settle();
        ScreenPixel screen;
        wxUIActionSimulator sim;
        XInput input;
        const wxSize area = view->GetClientSize();
        const double scale = view->GetContentScaleFactor();
        // For each photo, a point of the view where it differs from the photo before it.
        std::vector<Probe> probes;
        std::vector<wxImage> fitted;
        for (const auto& p : frame->catalogue)
            fitted.push_back(fitBitmap(p->image, area, scale).bitmap.ConvertToImage());
        for (size_t i = 0; i < fitted.size(); ++i) {
            const wxImage& im = fitted[i];
            const wxSize f = fitSize(area, frame->catalogue[i]->image.GetSize());
            if (f.x <= 0 || im.GetWidth() < f.x) {
                probes.push_back(Probe{wxPoint(), wxColour()});
                continue;
            }
            const wxPoint origin((area.x - f.x) / 2, (area.y - f.y) / 2);
            Probe probe{wxPoint(), wxColour()};
            for (int step = 0; step < 400; ++step) {
                const int x = (f.x / 2 + step * 7) % f.x, y = (f.y / 2 + step * 3) % f.y;
                const wxColour here(im.GetRed(x, y), im.GetGreen(x, y), im.GetBlue(x, y));
                const wxImage& before = fitted[(i + fitted.size() - 1) % fitted.size()];
                if (x < before.GetWidth() && y < before.GetHeight() &&
                    wxColour(before.GetRed(x, y), before.GetGreen(x, y), before.GetBlue(x, y)) == here)
                    continue;
                probe = Probe{view->ClientToScreen(origin + wxPoint(x, y)), here};
                break;
            }
            probes.push_back(probe);
        }
        wxRect r;
        photos->GetItemRect(0, r);
        sim.MouseMove(photos->rows()->ClientToScreen(r.GetPosition() + wxPoint(20, r.height / 2)));
        settle();
        toPainted([&] { input.click(); }, probes[0], screen);
        Figure with, without;
        const long last = long(frame->catalogue.size()) - 1;
        for (int run = 0; run < 2 * (opt.runs + 1); ++run) {
            long from = photos->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
            if (from >= last) {   // back to the top, untimed
                toPainted([&] { input.key(XK_Home); }, probes[0], screen);
                from = 0;
            }
            const bool prepared = run % 2 == 0;
            // Idle time, as between two presses of a person browsing.
            yieldUntil([&] {
                wxTheApp->ProcessIdle();
                return view->prepared().size() == 2;
            });
            settle();
            if (!prepared)
                view->dropPrepared();
            const double ms = toPainted([&] { input.key(XK_Down); }, probes[from + 1], screen);
            if (ms < 0) {
                say("12 MP: photo %ld did not appear\n", from + 1);
                break;
            }
            if (run >= 2)
                (prepared ? with : without).runs.push_back(ms);
        }
        say("12 MP, Down to the next picture painted in %dx%d: neighbours prepared %s, "
            "fitted afresh %s\n",
            area.x, area.y, with.str().c_str(), without.str().c_str());
        frame->Destroy();
        settle();
    }

    // The start-up with the pictures decoded on n threads, against one,
    // each count run in turn within each round.
    void threads()
    {
        const size_t cores = usableCores();
        std::vector<size_t> counts = {1, 2, 4, 8};
        if (cores > 8)
            counts.push_back(cores);
        say("== threads: the program's start to its window mapped (its first picture shown) "
            "with PHOTOVIEWER_THREADS = 1, 2, 4, 8 and %zu (all the cores it may use), the "
            "speed-up against 1 thread (goal: 0.85 x n up to 8 on the JPEG sets), against the "
            "floor (every file decoded by its reader in as many processes of this one, no "
            "viewer) and the peak memory against 1 thread (goal <= 1.05)\n",
            cores);
        Launcher launcher;
        if (!launcher.ok()) {
            say("no X display\n\n");
            return;
        }
        const char* sets[] = {"jpeg12-40", "jpeg24-20", "heic12-20", "avif12-20", "vga-2000", "mixed"};
        for (const char* set : sets) {
            if (!opt.wantsSet(set))
                continue;
            if (!wxFileExists(in(set) + "/photos.xml")) {
                say("%s: missing (bench/make-inputs)\n", set);
                continue;
            }
            std::vector<Figure> mapped(counts.size()), floor(counts.size());
            std::vector<std::vector<double>> hwm(counts.size());
            const std::vector<wxString> files = filesOf(in(set));
            Launch l;
            launcher.run(opt.program, in(set), l);   // warm-up: the files in the page cache
            // The program and the floor in turn at each count, so that the
            // machine's drift falls on both.
            for (int run = 0; run < opt.runs; ++run)
                for (size_t k = 0; k < counts.size(); ++k) {
                    floor[k].runs.push_back(decodedInProcesses(files, counts[k]));
                    setenv("PHOTOVIEWER_THREADS", std::to_string(counts[k]).c_str(), 1);
                    if (!launcher.run(opt.program, in(set), l))
                        continue;
                    mapped[k].runs.push_back(l.mappedMs);
                    hwm[k].push_back(double(l.hwmKb));
                }
            unsetenv("PHOTOVIEWER_THREADS");
            say("%s (%zu files):\n", set, files.size());
            for (size_t k = 0; k < counts.size(); ++k)
                say("  %2zu threads: first picture %s  speed-up %s  (%.2f x n)  floor %s, "
                    "%s x floor  peak memory %.0f MB, %s x 1 thread's\n",
                    counts[k], mapped[k].str().c_str(),
                    ratio(mapped[0].med(), mapped[k].med()).c_str(),
                    mapped[k].med() > 0 ? mapped[0].med() / mapped[k].med() / double(counts[k])
                                        : 0.0,
                    floor[k].str().c_str(), ratio(mapped[k].med(), floor[k].med()).c_str(),
                    hwm[k].empty() ? 0.0 : median(hwm[k]) * 1024 / 1e6,
                    ratio(hwm[k].empty() ? 0 : median(hwm[k]), hwm[0].empty() ? 0 : median(hwm[0]))
                        .c_str());
        }
        for (const size_t n : {size_t{1}, cores})
            keyRepeat(n);
        say("\n");
    }

    // The start-up at 8 threads, the pictures decoded in the helpers and in
    // the program's own process, in turn in each round so that the
    // machine's drift falls on both.
    void sandbox()
    {
        say("== sandbox: the program's start to its window mapped, 8 threads, pictures decoded in "
            "the sandboxed helpers / in its own process (PHOTOVIEWER_DECODE=in-process), and "
            "the median of each round's ratio (goal: <= 1.05 on 12 MP JPEG and HEIC, <= 1.10 on "
            "10 000 small pictures)\n");
        Launcher launcher;
        if (!launcher.ok()) {
            say("no X display\n\n");
            return;
        }
        setenv("PHOTOVIEWER_THREADS", "8", 1);
        for (const char* set : {"jpeg12-40", "heic12-20", "small"}) {
            if (!opt.wantsSet(set))
                continue;
            if (!wxFileExists(in(set) + "/photos.xml")) {
                say("%s: missing (bench/make-inputs)\n", set);
                continue;
            }
            Figure helper, own;
            std::vector<double> ratios, hwmHelper, hwmOwn;
            Launch l;
            launcher.run(opt.program, in(set), l);   // warm-up: the files in the page cache
            for (int run = 0; run < opt.runs; ++run) {
                Launch a, b;
                unsetenv("PHOTOVIEWER_DECODE");
                const bool okA = launcher.run(opt.program, in(set), a);
                setenv("PHOTOVIEWER_DECODE", "in-process", 1);
                const bool okB = launcher.run(opt.program, in(set), b);
                unsetenv("PHOTOVIEWER_DECODE");
                if (!okA || !okB)
                    continue;
                helper.runs.push_back(a.mappedMs);
                own.runs.push_back(b.mappedMs);
                ratios.push_back(a.mappedMs / b.mappedMs);
                hwmHelper.push_back(double(a.hwmKb));
                hwmOwn.push_back(double(b.hwmKb));
            }
            say("%s: helpers %s, own process %s, ratio %.3f (each round's; of the medians %s); "
                "the program's peak memory %.0f / %.0f MB\n",
                set, helper.str().c_str(), own.str().c_str(), ratios.empty() ? 0.0 : median(ratios),
                ratio(helper.med(), own.med()).c_str(),
                hwmHelper.empty() ? 0.0 : median(hwmHelper) * 1024 / 1e6,
                hwmOwn.empty() ? 0.0 : median(hwmOwn) * 1024 / 1e6);
        }
        unsetenv("PHOTOVIEWER_THREADS");
        say("\n");
    }

    // The reduction of a 24 MP picture to the window's fit: the framework's
    // Scale against reducedCopy on n threads, the same pixels each time.
    void reduce()
    {
        const size_t cores = usableCores();
        say("== reduce: 6000x4000 to 1198x798, the framework's Scale(HIGH) against reducedCopy on "
            "n threads (the same bytes), and the speed-up against Scale\n");
        for (const bool alpha : {false, true}) {
            wxImage picture(6000, 4000, false);
            unsigned char* rgb = picture.GetData();
            std::uint32_t x = 12345;
            for (size_t i = 0; i < size_t(6000) * 4000 * 3; ++i) {
                x = x * 1664525u + 1013904223u;
                rgb[i] = static_cast<unsigned char>(x >> 24);
            }
            if (alpha) {
                picture.SetAlpha();
                for (size_t i = 0; i < size_t(6000) * 4000; ++i)
                    picture.GetAlpha()[i] = rgb[i * 3 + 1];
            }
            Figure framework;
            wxImage want;
            for (int run = 0; run < opt.runs; ++run) {
                const Clock::time_point t0 = Clock::now();
                want = picture.Scale(1198, 798, wxIMAGE_QUALITY_HIGH);
                framework.runs.push_back(msSince(t0));
            }
            say("%s: Scale %s\n", alpha ? "RGBA" : "RGB", framework.str().c_str());
            std::vector<size_t> counts = {1, 2, 4, 8};
            if (cores > 8)
                counts.push_back(cores);
            for (const size_t n : counts) {
                Figure f;
                bool same = true;
                for (int run = 0; run < opt.runs; ++run) {
                    const Clock::time_point t0 = Clock::now();
                    const wxImage got = reducedCopy(picture, 1198, 798, n);
                    f.runs.push_back(msSince(t0));
                    same = same && std::memcmp(got.GetData(), want.GetData(), size_t(1198) * 798 * 3) == 0 &&
                           (!alpha || std::memcmp(got.GetAlpha(), want.GetAlpha(), size_t(1198) * 798) == 0);
                }
                say("  %2zu thread%s: %s  speed-up %s%s\n", n, n == 1 ? " " : "s", f.str().c_str(),
                    ratio(framework.med(), f.med()).c_str(), same ? "" : "  (NOT the same bytes)");
            }
        }
        say("\n");
    }

    // What a zoom step or a pan costs: the part of the zoomed picture on a
    // picture area of 1048 x 757 made, and its bitmap, at zooms from the
    // first step above the fit to 1600 %.
    void zoom()
    {
        const size_t cores = usableCores();
        say("== zoom: the part on a 1048x757 area of a 6000x4000 picture at each zoom, made "
            "(zoomedPart) and made into a bitmap, on 1 thread and on %zu\n", cores);
        wxImage picture(6000, 4000, false);
        unsigned char* rgb = picture.GetData();
        std::uint32_t x = 54321;
        for (size_t i = 0; i < size_t(6000) * 4000 * 3; ++i) {
            x = x * 1664525u + 1013904223u;
            rgb[i] = static_cast<unsigned char>(x >> 24);
        }
        const wxSize area(1048, 757);
        const double fit = fitZoom(fitSize(area, picture.GetSize()), picture.GetSize());
        for (const double z : {fit * zoomStepFactor, 0.5, 0.8, 1.0, 1.25, 4.0, 16.0}) {
            const wxSize zoomed = zoomedSize(picture.GetSize(), z);
            // The middle of the zoomed picture, as a pan over it shows.
            const wxPoint origin((area.x - zoomed.x) / 2, (area.y - zoomed.y) / 2);
            const wxRect part = visiblePart(area, zoomed, clampOrigin(area, zoomed, origin, 1));
            for (const size_t n : {size_t(1), cores}) {
                Figure made, drawn;
                for (int run = 0; run < opt.runs; ++run) {
                    const Clock::time_point t0 = Clock::now();
                    const wxImage pixels = zoomedPart(picture, zoomed, part, n);
                    made.runs.push_back(msSince(t0));
                    const Clock::time_point t1 = Clock::now();
                    const wxBitmap bitmap(pixels);
                    drawn.runs.push_back(msSince(t1));
                }
                say("  %5.1f %%, %2zu thread%s: part %dx%d %s, bitmap %s\n", z * 100, n,
                    n == 1 ? " " : "s", part.width, part.height, made.str().c_str(),
                    drawn.str().c_str());
            }
        }
        say("\n");
    }

    // Ten Down presses 40 ms apart from the first photo of 24 MP ones in a
    // 1200 x 900 window: from the last press to the eleventh photo painted.
    void keyRepeat(size_t threads)
    {
        setenv("PHOTOVIEWER_THREADS", std::to_string(threads).c_str(), 1);
        wxSetWorkingDirectory(in("jpeg24-20"));
        auto* frame = new MyFrame(kTitle, wxPoint(0, 0), wxSize(1200, 900));
        unsetenv("PHOTOVIEWER_THREADS");
        auto* photos = dynamic_cast<PhotoList*>(frame->FindWindow(ID_PHOTO_LIST));
        imageShow* view = frame->photoPanel->view;
        frame->Show(true);
        const size_t presses = 10;
        if (!photos || frame->catalogue.size() <= presses ||
            !yieldUntil([&] { return view->IsShownOnScreen(); })) {
            say("key repeat: the frame did not show\n");
            frame->Destroy();
            return;
        }
        settle();
        ScreenPixel screen;
        wxUIActionSimulator sim;
        XInput input;
        const wxSize area = view->GetClientSize();
        const double scale = view->GetContentScaleFactor();
        std::vector<wxImage> fitted;
        for (size_t i = 0; i <= presses; ++i)
            fitted.push_back(fitBitmap(frame->catalogue[i]->image, area, scale).bitmap.ConvertToImage());
        // A point of the last photo where no photo before it has its colour.
        const wxSize f = fitSize(area, frame->catalogue[presses]->image.GetSize());
        const wxPoint origin((area.x - f.x) / 2, (area.y - f.y) / 2);
        Probe last{wxPoint(), wxColour()};
        const wxImage& im = fitted[presses];
        for (int step = 0; step < 4000 && !last.colour.IsOk(); ++step) {
            const int x = (f.x / 2 + step * 7) % f.x, y = (f.y / 2 + step * 3) % f.y;
            const wxColour here(im.GetRed(x, y), im.GetGreen(x, y), im.GetBlue(x, y));
            bool unique = true;
            for (size_t i = 0; i < presses && unique; ++i) {
                const wxImage& b = fitted[i];
                unique = x >= b.GetWidth() || y >= b.GetHeight() ||
                         wxColour(b.GetRed(x, y), b.GetGreen(x, y), b.GetBlue(x, y)) != here;
            }
            if (unique)
                last = Probe{view->ClientToScreen(origin + wxPoint(x, y)), here};
        }
        if (!last.colour.IsOk()) {
            say("key repeat: no point tells the last photo from the others\n");
            frame->Destroy();
            return;
        }
        wxRect r;
        photos->GetItemRect(0, r);
        sim.MouseMove(photos->rows()->ClientToScreen(r.GetPosition() + wxPoint(20, r.height / 2)));
        settle();
        Figure after;
        for (int run = 0; run < opt.runs; ++run) {
            input.key(XK_Home);
            input.click();
            // Idle time, the neighbours prepared, as before a key is held down.
            yieldUntil([&] {
                wxTheApp->ProcessIdle();
                return view->prepared().size() == 2;
            });
            settle();
            Clock::time_point started, lastPress;
            std::thread presser;
            const double ms = toPainted(
                [&] {
                    started = Clock::now();
                    presser = std::thread([&] {
                        XInput keys;
                        for (size_t k = 0; k < presses; ++k) {
                            if (k > 0)
                                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                            lastPress = Clock::now();
                            keys.key(XK_Down);
                        }
                    });
                },
                last, screen);
            presser.join();
            if (ms < 0) {
                say("key repeat: the last photo did not appear\n");
                break;
            }
            after.runs.push_back(ms - std::chrono::duration<double, std::milli>(lastPress - started).count());
        }
        say("key repeat, %zu thread%s, 10 Down 40 ms apart, 24 MP in %dx%d: last picture %s after "
            "the last press (goal <= 100 ms)\n",
            threads, threads == 1 ? "" : "s", area.x, area.y, after.str().c_str());
        frame->Destroy();
        settle();
    }

    // The memory checks: the load through the system's figures against the
    // same load through a budget that reads nothing, and the checks alone
    // (header read, need, budget read) per picture.
    void memcheck()
    {
        say("== memcheck: the load with the memory checks against a budget that reads "
            "nothing (target: <= 1 %% of the load)\n");
        for (const char* name : {"jpeg12-420", "png12", "small"}) {
            if (name != std::string("small") && !opt.wantsSet(name))
                continue;
            wxSetWorkingDirectory(in(name));
            const std::vector<wxString> files = picturesOf("photos.xml");
            Figure with, withCpu, without, withoutCpu;
            MemoryBudget& budget = MemoryBudget::process();
            for (int run = 0; run < opt.runs; ++run) {
                budget.setSource({});
                timed(with, withCpu, [] {
                    Catalogue c;
                    readCatalogue("photos.xml", c);
                });
                budget.setSource([] { return MemoryRoom{}; });
                timed(without, withoutCpu, [] {
                    Catalogue c;
                    readCatalogue("photos.xml", c);
                });
            }
            budget.setSource({});
            // The checks alone, on the files' first 64 KB already in memory
            // as the loader has them, and the figures read from the system.
            std::vector<std::vector<unsigned char>> heads;
            for (const wxString& f : files) {
                wxFile file(f);
                std::vector<unsigned char> head(size_t{64} * 1024);
                head.resize(size_t(std::max<ssize_t>(0, file.Read(head.data(), head.size()))));
                heads.push_back(std::move(head));
            }
            const wxBitmapType type =
                name == std::string("png12") ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG;
            // The header and the need of every picture, then one reading of
            // the system's figures: the loader reads them at most every
            // 100 ms, and for every picture only once near the limit.
            Figure headers, reading;
            for (int run = 0; run < opt.runs; ++run) {
                auto t0 = Clock::now();
                uint64_t sum = 0;
                for (const auto& head : heads) {
                    // As the loader asks: the decoder's library reads the header.
                    const MemorySource source(head.data(), head.size());
                    DecodeNeed need;
                    libraryNeed(type, source, head.size(), need);
                    sum += need.bytes;
                }
                headers.runs.push_back(msSince(t0) + (sum == 0 ? 1e-9 : 0));
                t0 = Clock::now();
                for (int i = 0; i < 1000; ++i)
                    sum += systemMemoryRoom().least() & 1;
                reading.runs.push_back(msSince(t0) / 1000 + (sum == 0 ? 1e-9 : 0));
            }
            const double load = std::max(1e-9, with.med());
            const double usual = headers.med() + reading.med() * (load / 100 + 1);
            const double tight = headers.med() + reading.med() * double(files.size());
            say("%-12s %5zu files  with checks %s  without %s  ratio %s\n", name, files.size(),
                with.str().c_str(), without.str().c_str(), pairedRatio(with, without).c_str());
            say("%-12s headers and needs %s, one reading of the figures %.3f ms: checks "
                "%.2f %% of the load (%.2f %% near the limit, a reading per picture)\n",
                "", headers.str().c_str(), reading.med(), 100 * usual / load, 100 * tight / load);
        }
        say("\n");
    }

    // Files shaped to be slow to read, at growing sizes: icons of many
    // pictures (the last chosen, every entry read once), RLE pictures of
    // many rows. The time a megabyte must stay flat as the files grow.
    void shapes()
    {
        say("== shapes: decoding time against file size, files made to be slow\n");
        const auto le16 = [](std::string& s, unsigned v) { s += char(v & 0xFF); s += char(v >> 8 & 0xFF); };
        const auto le32 = [&](std::string& s, uint32_t v) { le16(s, v & 0xFFFF); le16(s, v >> 16); };
        // A 1 x 1 picture of 4 bits and its mask.
        std::string dib;
        for (uint32_t v : {40u, 1u, 2u})
            le32(dib, v);
        le16(dib, 1);
        le16(dib, 4);
        for (int i = 0; i < 6; ++i)
            le32(dib, 0);
        dib += std::string(64 + 8, '\x11');
        const auto measure = [&](const char* what, const std::string& bytes, wxImageHandler& handler) {
            Figure f;
            for (int run = 0; run < opt.runs; ++run) {
                const auto t0 = Clock::now();
                wxMemoryInputStream in(bytes.data(), bytes.size());
                wxImage image;
                handler.LoadFile(&image, in, false, -1);
                f.runs.push_back(msSince(t0));
            }
            say("%-28s %8.2f MB  %s  %.2f ms/MB\n", what, bytes.size() / 1e6, f.str().c_str(),
                f.med() / (bytes.size() / 1e6));
        };
        IconHandler icons(wxBITMAP_TYPE_ICO);
        for (unsigned n : {1024u, 8192u, 65535u}) {
            std::string file;
            le16(file, 0);
            le16(file, 1);
            le16(file, n);
            const uint32_t start = 6 + 16 * n;
            for (unsigned i = 0; i < n; ++i) {
                file += std::string{1, 1, 16, 0};
                le16(file, 1);
                le16(file, 4);
                le32(file, uint32_t(dib.size()));
                le32(file, start + uint32_t(i * dib.size()));
            }
            for (unsigned i = 0; i < n; ++i)
                file += dib;
            measure(wxString::Format("icon of %u pictures", n).utf8_str(), file, icons);
        }
        BmpHandler bmps;
        for (unsigned rows : {2000u, 8000u, 32000u}) {
            std::string file = "BM";
            std::string info;
            for (uint32_t v : {40u, 1000u, rows})
                le32(info, v);
            le16(info, 1);
            le16(info, 8);
            le32(info, 1);
            for (int i = 0; i < 5; ++i)
                le32(info, 0);
            info += std::string(1024, '\x40');
            std::string codes;
            for (unsigned y = 0; y < rows; ++y) {
                for (int k = 0; k < 4; ++k)
                    codes += std::string{char(250), char(k * 7)};
                codes += std::string("\0\0", 2);
            }
            codes += std::string("\0\1", 2);
            le32(file, uint32_t(14 + info.size() + codes.size()));
            le32(file, 0);
            le32(file, uint32_t(14 + info.size()));
            measure(wxString::Format("RLE8 of 1000 x %u", rows).utf8_str(), file + info + codes, bmps);
        }
        say("\n");
    }

    // What the program takes beyond its pictures: the frame made larger with
    // a 12 MP picture fitted and the log's window holding a thousand reports.
    void reserve()
    {
        say("== reserve: growth beyond the pictures, from before the frame to its windows "
            "open (the log's with 1000 reports)\n");
        const wxString dir = wxFileName::CreateTempFileName("reserve");
        wxRemoveFile(dir);
        wxMkdir(dir);
        const std::vector<wxString> big = picturesOf(in("jpeg12-420") + "/photos.xml");
        std::string xml = "<photos>";
        if (!big.empty())
            xml += "<photo><nom>grande</nom><img>" +
                   std::string(wxFileName(big[0]).IsAbsolute()
                                   ? big[0].utf8_str()
                                   : (in("jpeg12-420") + "/" + big[0]).utf8_str()) +
                   "</img></photo>";
        for (int i = 0; i < 1000; ++i)
            xml += "<photo><nom>absente</nom><img>absente-" + std::to_string(i) +
                   ".jpg</img></photo>";
        xml += "</photos>";
        wxFile(dir + "/photos.xml", wxFile::write).Write(xml.data(), xml.size());
        long sizeKb = 0, rssKb = 0;
        long long raw = 0;
        for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
            const std::string cmd = "/proc/" + std::to_string(getpid()) +
                                    "/exe --reserve-child '" + std::string(dir.utf8_str()) + "'";
            FILE* p = popen(cmd.c_str(), "r");
            if (!p)
                continue;
            char line[256];
            long sz = 0, rss = 0;
            while (std::fgets(line, sizeof line, p))
                std::sscanf(line, "reserve size %ld rss %ld raw %lld", &sz, &rss, &raw);
            pclose(p);
            sizeKb = std::max(sizeKb, sz);
            rssKb = std::max(rssKb, rss);
        }
        wxRemoveFile(dir + "/photos.xml");
        wxRmdir(dir);
        say("largest of the runs, less %.1f MB of pixels: address space +%.1f MB, resident "
            "+%.1f MB; reserve kept: %.0f MB of address space, %.0f MB of memory\n\n",
            raw / 1e6, (sizeKb * 1024.0 - raw) / 1e6, (rssKb * 1024.0 - raw) / 1e6,
            MemoryBudget::reserve.addressSpace / 1048576.0, MemoryBudget::reserve.memory / 1048576.0);
    }

    // Each screen size on an X server of its own, the child's lines passed on.
    void fullScreen()
    {
        say("== fullscreen: the next photo in the full-screen window, from the call to its "
            "pixels on the screen; prepared while idle, and fitted afresh ==\n");
        for (const char* size : {"1920x1080", "3840x2160"}) {
            const std::string cmd = std::string("xvfb-run -a -s '-screen 0 ") + size +
                                    "x24 -noreset' '" + selfPath() + "' --fullscreen-child " +
                                    std::to_string(opt.runs) + " 2>/dev/null";
            FILE* p = popen(cmd.c_str(), "r");
            if (!p)
                continue;
            char line[512];
            while (std::fgets(line, sizeof line, p))
                say("%s", line);
            pclose(p);
        }
        say("\n");
    }

    const Options& opt;
    long long raw12 = 0;  // jpeg12-420's pixel bytes, for the program's memory
};

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxLog::SetActiveTarget(new wxLogStderr);
        wxLog::SetLogLevel(wxLOG_Info);   // not the framework's debug messages
        // The program's decoders, for the bare LoadFile as for its records.
        registerImageHandlers();
        if (argc >= 3 && argv[1] == "--reserve-child") {
            SetExitOnFrameDelete(false);
            const wxString dir = argv[2];
            delete wxLog::SetActiveTarget(new wxLogGui);   // the program's own log window
            CallAfter([dir] { new ReserveProbe(dir); });
            result = 0;
            return true;
        }
        if (argc >= 3 && argv[1] == "--fullscreen-child") {
            SetExitOnFrameDelete(false);
            const int runs = std::max(1, wxAtoi(argv[2]));
            CallAfter([this, runs] {
                fullScreenChild(runs);
                ExitMainLoop();
            });
            result = 0;
            return true;
        }
        if (argc >= 4 && argv[1] == "--memory-child") {
            result = memoryChild(argv[2], argv[3]);
            return false;
        }
        for (int i = 1; i < argc; ++i) {
            const wxString a = argv[i];
            if (a == "--program" && i + 1 < argc)
                opt.program = std::string(argv[++i].utf8_str());
            else if (a == "--runs" && i + 1 < argc)
                opt.runs = std::max(1, wxAtoi(argv[++i]));
            else if (a == "--only" && i + 1 < argc) {
                for (const wxString& s : wxSplit(argv[++i], ','))
                    opt.only.push_back(std::string(s.utf8_str()));
            } else if (a == "--sets" && i + 1 < argc) {
                for (const wxString& s : wxSplit(argv[++i], ','))
                    opt.sets.push_back(std::string(s.utf8_str()));
            } else if (opt.inputs.empty() && !a.StartsWith("--"))
                opt.inputs = wxFileName(a).GetAbsolutePath();
            else {
                std::fprintf(stderr, "photoviewer-bench: unknown argument '%s'\n",
                             static_cast<const char*>(a.utf8_str()));
                result = 2;
                return false;
            }
        }
        if (opt.inputs.empty() || !wxFileExists(opt.inputs + "/empty/photos.xml")) {
            std::fprintf(stderr, "usage: photoviewer-bench INPUTS [--program PATH] [--runs N] "
                                 "[--only load,memory,startup,select,click,small,paths,list,memcheck,reserve,finish,shapes,fullscreen,threads,sandbox,reduce,zoom]\n"
                                 "                         [--sets jpeg12-420,...] (load and memory)\n"
                                 "INPUTS is the folder that bench/make-inputs writes\n");
            result = 2;
            return false;
        }
        SetExitOnFrameDelete(false);
        CallAfter([this] {
            Bench(opt).run();
            result = 0;
            ExitMainLoop();
        });
        return true;
    }

    int OnRun() override
    {
        wxApp::OnRun();
        return result;
    }

    int OnExit() override { return result; }

private:
    Options opt;
    int result = 1;
};

}

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    XInitThreads();   // the screen is watched from a thread of its own
    return wxEntry(argc, argv);
}
