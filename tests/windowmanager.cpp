/*
 * Keeps a window manager on the display for the life of an object. The constructor asks running()
 * first and starts openbox only when nothing answers, then polls running() until the child is
 * ready; the destructor stops that child. A pid above zero marks a process this object started and
 * has to end.
 */
#include "windowmanager.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

bool WindowManager::running()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // A manager that follows the desktop's conventions names its check
    // window on the root, and the check window names itself.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // A length of 1 asks for one 32-bit item, which Xlib returns as a long, hence the cast to
    // Window below.
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        const Window child = *reinterpret_cast<Window*>(data);
        unsigned char* own = nullptr;
        unsigned long ownCount = 0;
        found = XGetWindowProperty(display, child, check, 0, 1, False, XA_WINDOW, &type, &format,
                                   &ownCount, &after, &own) == Success &&
                own && ownCount == 1 && *reinterpret_cast<Window*>(own) == child;
        if (own)
            XFree(own);
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

WindowManager::WindowManager()
{
    if (running())
        return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Its remarks about menus it does not find are not the tests' business.
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    char name[] = "openbox", option[] = "--sm-disable";
    char* argv[] = {name, option, nullptr};
    // posix_spawnp returns its error instead of setting errno. The pid is unspecified after a
    // failure, so it goes back to -1 for the destructor.
    if (posix_spawnp(&pid, "openbox", &files, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    // After ten seconds the wait ends without an error: started() can then be true while running()
    // is false.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid > 0 && !running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

WindowManager::~WindowManager()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    // Reaps the child, and returns only once it has ended.
    waitpid(pid, &status, 0);
}
