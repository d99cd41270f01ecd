#ifndef PHOTOVIEWER_BENCH_XDRIVER_H
#define PHOTOVIEWER_BENCH_XDRIVER_H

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
#include <sched.h>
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

#include "freshsession.h"
#include "measure.h"
#include "screenpicture.h"

// The real program driven through the X server: started and watched for
// its window, its pixels read, keys and clicks sent as a user's.

// ---------------------------------------------------------------- start-up

// What is started, and how: its command line, its folder, what its
// environment adds, the cores it is held to, and the title of the window
// it is watched for (none for another viewer, timed by its picture alone).
struct Command
{
    std::vector<std::string> argv;
    std::string dir;
    std::vector<std::string> env;   // NAME=VALUE
    size_t cores = 0;               // the first n of this process's; 0: all of them
    const char* title = kTitle;
};

// Starts a program and watches the X server: the time to its window
// mapped, then to its answer to a _NET_WM_PING, which the toolkit gives
// from its event loop once it runs; and, when a picture is watched for, to
// that picture on the screen.
struct Launch
{
    double mappedMs = 0, answersMs = 0, paintedMs = 0;
    long hwmKb = -1;
};

inline int ignoreXErrors(Display*, XErrorEvent*)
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
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    bool ok() const { return display != nullptr; }

    bool run(const std::string& program, const wxString& dir, Launch& out)
    {
        Command c;
        c.argv = {program};
        c.dir = std::string(dir.utf8_str());
        return run(c, out);
    }

    // Ends once the titled window answers and the picture is painted, of
    // those asked for; false if it ended first or took a minute.
    bool run(const Command& c, Launch& out, const ShownPicture* picture = nullptr)
    {
        drain();
        // A picture still there from the run before would be taken for this one's.
        if (picture) {
            const auto w0 = Clock::now();
            while (shownNow(display, *picture) > 0.5 && msSince(w0) < 2000)
                wxMilliSleep(10);
            if (shownNow(display, *picture) > 0.5)
                return false;
        }
        const auto t0 = Clock::now();
        const pid_t pid = start(c);
        if (pid < 0)
            return false;

        Window window = 0;
        bool answered = c.title == nullptr, painted = picture == nullptr;
        while (!(answered && painted) && msSince(t0) < 60000) {
            if (!painted && shownNow(display, *picture) >= 0.95) {
                out.paintedMs = msSince(t0);
                painted = true;
                continue;
            }
            if (!XPending(display)) {
                pollfd fd{ConnectionNumber(display), POLLIN, 0};
                poll(&fd, 1, painted ? 20 : 2);
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    kill(-pid, SIGKILL);   // what it started, if anything
                    return false;          // it ended before showing anything
                }
                continue;
            }
            XEvent e;
            XNextEvent(display, &e);
            if (c.title && e.type == MapNotify && !window) {
                char* name = nullptr;
                if (XFetchName(display, e.xmap.window, &name) && name &&
                    std::strcmp(name, c.title) == 0) {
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
        stop(pid);
        return answered && painted;
    }

    // Where the program shows a picture of proportions `aspect` once it
    // has settled; none if it shows none within half a minute.
    ShownPicture settled(const Command& c, double aspect)
    {
        drain();
        const pid_t pid = start(c);
        if (pid < 0)
            return ShownPicture();
        ShownPicture found = settledPicture(display, aspect, 1000, 30000);
        stop(pid);
        return found;
    }

private:
    // Everything the child needs is made before the fork: this process has
    // threads, and only the exec is safe in a child of them. The child
    // leads a process group of its own, so that whatever it starts ends
    // with it.
    pid_t start(const Command& c)
    {
        const Screen* screen = DefaultScreenOfDisplay(display);
        // The pointer out of every window's way: no tooltip over a picture.
        XWarpPointer(display, None, root, 0, 0, 0, 0, screen->width - 1, screen->height - 1);
        XFlush(display);
        const std::vector<char*> argv = execList(c.argv);
        const std::vector<std::string> environment = environmentWith(c.env);
        const std::vector<char*> envp = execList(environment);
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        bool held = false;
        if (c.cores > 0 && sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
            size_t kept = 0;
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &cpus) && kept++ >= c.cores)
                    CPU_CLR(cpu, &cpus);
            held = true;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            if (chdir(c.dir.c_str()) != 0)
                _exit(126);
            if (held && sched_setaffinity(0, sizeof cpus, &cpus) != 0)
                _exit(126);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (pid > 0)
            setpgid(pid, pid);   // also here, lest the kill come before the child's own call
        return pid;
    }
    void stop(pid_t pid)
    {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        drain();
    }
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

#endif
