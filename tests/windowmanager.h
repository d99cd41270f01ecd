#ifndef PHOTOVIEWER_TESTS_WINDOWMANAGER_H
#define PHOTOVIEWER_TESTS_WINDOWMANAGER_H

#include <sys/types.h>

// A real window manager (openbox) on the test X server while it exists:
// started when none runs, stopped again by whoever started it.
class WindowManager
{
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether a window manager runs on the display (ours or another).
    static bool running();
    bool started() const { return pid > 0; }

private:
    pid_t pid = -1;
};

#endif
