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
//              viewer; its peak memory against one; the set's first picture
//              on the screen, this viewer's against geeqie's and eog's
//              started on that file, each in an empty home and a session
//              bus of its own, held to as many cores (scripts/deps bench
//              installs them; one missing is left out); and ten Down
//              presses 40 ms apart through 24 MP photos in a 1200 x 900
//              window: the last one's picture after the last press, with
//              one thread and with all;
//   overlap    the frame built on 40 x 12 MP at 8 threads: when the first
//              picture's decoding began, against when the window's content
//              was built, the load taken and the frame complete;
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


#include "sections.h"

void Bench::run()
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
    if (opt.wants("overlap"))
        overlap();
    if (opt.wants("sandbox"))
        sandbox();
    if (opt.wants("reduce"))
        reduce();
    if (opt.wants("zoom"))
        zoom();
}

void Bench::header()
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

namespace {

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
                                 "[--only load,memory,startup,select,click,small,paths,list,memcheck,reserve,finish,shapes,fullscreen,threads,overlap,sandbox,reduce,zoom]\n"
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

    // The exit code is the stored result and not what the event loop returns. That result begins
    // at 1 and becomes 0 only when the work has been queued or finished.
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

// This variant leaves out the framework's own main, because XInitThreads has to be called before
// any other Xlib function in the process, and the toolkit calls some as soon as it starts.
wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    XInitThreads();   // the screen is watched from a thread of its own
    return wxEntry(argc, argv);
}
