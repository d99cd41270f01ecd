#ifndef PHOTOVIEWER_BENCH_SECTIONS_H
#define PHOTOVIEWER_BENCH_SECTIONS_H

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

#include "children.h"
#include "measure.h"
#include "xdriver.h"

// The benchmark's sections, each run when asked (--only), in this order.
class Bench
{
public:
    explicit Bench(const Options& o) : opt(o) {}

    void run();

private:
    wxString in(const char* name) const { return opt.inputs + "/" + name; }

    void header();

    void load();

    // The same 12 MP JPEGs turned (Exif Orientation 6) or tagged Display
    // P3, loaded by readCatalogue, against the plain ones: what turning and
    // converting at load cost.
    void finish();

    void memory();

    void startup();

    void selection();

    void selectionIn(const wxImage& picture, const wxSize& area, Figure& view, Figure& bare);

    void click();

    void small();

    // What finding the file of an image path costs when the path does not
    // name it as written: 5000 photos of one folder, named as written, on
    // a line of their own, with backslashes, in capitals, with a trailing
    // dot, as a Windows path of another machine, and not at all; the
    // catalogue's foreign folders included.
    void paths();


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
                            const ScreenPixel&);

    void list();

    // Down through twelve 12 MP photos in a window of `size`: after an idle
    // pause in which the neighbours are prepared, and with them dropped.
    void switching(const wxSize& size);

    // The start-up with the pictures decoded on n threads, against one,
    // each count run in turn within each round.
    void threads();

    // The start-up at 8 threads, the pictures decoded in the helpers and in
    // the program's own process, in turn in each round so that the
    // machine's drift falls on both.
    void sandbox();

    // The reduction of a 24 MP picture to the window's fit: the framework's
    // Scale against reducedCopy on n threads, the same pixels each time.
    void reduce();

    // What a zoom step or a pan costs: the part of the zoomed picture on a
    // picture area of 1048 x 757 made, and its bitmap, at zooms from the
    // first step above the fit to 1600 %.
    void zoom();

    // Ten Down presses 40 ms apart from the first photo of 24 MP ones in a
    // 1200 x 900 window: from the last press to the eleventh photo painted.
    void keyRepeat(size_t threads);

    // The memory checks: the load through the system's figures against the
    // same load through a budget that reads nothing, and the checks alone
    // (header read, need, budget read) per picture.
    void memcheck();

    // Files shaped to be slow to read, at growing sizes: icons of many
    // pictures (the last chosen, every entry read once), RLE pictures of
    // many rows. The time a megabyte must stay flat as the files grow.
    void shapes();

    // What the program takes beyond its pictures: the frame made larger with
    // a 12 MP picture fitted and the log's window holding a thousand reports.
    void reserve();

    // Each screen size on an X server of its own, the child's lines passed on.
    void fullScreen();

    const Options& opt;
    long long raw12 = 0;  // jpeg12-420's pixel bytes, for the program's memory
};

#endif
