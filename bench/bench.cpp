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
//   finish     12 MP JPEGs turned by their Exif orientation or converted
//              from a Display P3 profile at load, against the same plain.
//
// It needs an X server of its own (xvfb-run) and the folder that
// bench/make-inputs writes. scripts/bench builds and runs it.
//
//   photoviewer-bench INPUTS [--program PATH] [--runs N] [--only SECTION,...]
//                            [--sets CATALOGUE,...]

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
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
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include "imageshow.h"
#include "main.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
        if (opt.wants("finish"))
            finish();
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
        // The same InsertItem calls as MyFrame::fillList into the same kind of list.
        {
            Catalogue c;
            wxSetWorkingDirectory(dir);
            readCatalogue("photos.xml", c);
            for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
                auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
                auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                            wxLC_ICON);
                const auto t0 = Clock::now();
                for (size_t i = 0; i < c.size(); ++i)
                    list->InsertItem(long(i), c[i]->getLabel());
                fill.runs.push_back(msSince(t0));
                frame->Destroy();
                settle();
            }
        }
        say("frame constructor, in this process: %s (empty catalogue %s)\n",
            ctorSmall.str().c_str(), ctorEmpty.str().c_str());
        say("list fill alone (InsertItem x %zu, wxLC_ICON): %s\n", r.files, fill.str().c_str());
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
                                 "[--only load,memory,startup,select,click,small,finish]\n"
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
    return wxEntry(argc, argv);
}
