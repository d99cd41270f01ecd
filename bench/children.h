#ifndef PHOTOVIEWER_BENCH_CHILDREN_H
#define PHOTOVIEWER_BENCH_CHILDREN_H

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

#include "measure.h"

// The measures made in a process of their own: the load, its peak memory,
// the full-screen window's next photo and the program's reserve.

// ---------------------------------------------------------------- load

struct LoadResult
{
    size_t files = 0;
    double megapixels = 0;
    Figure catalogue, loadFile, libjpeg;            // wall-clock time
    Figure catalogueCpu, loadFileCpu, libjpegCpu;   // the thread's processor time
    bool identical = false, libjpegIdentical = false;
};

inline double threadCpuMs()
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
inline void timed(Figure& wall, Figure& cpu, const std::function<void()>& work)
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

inline LoadResult measureLoad(const wxString& dir, int runs, bool jpeg)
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

inline std::string selfPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    buf[n] = '\0';
    return buf;
}

inline MemoryResult childMemory(const char* mode, const wxString& dir)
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

inline int memoryChild(const wxString& mode, const wxString& dir)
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
inline double fullScreenToPainted(FullScreen* fs, size_t next, const wxColour& colour)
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

inline void fullScreenChild(int runs)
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

#endif
