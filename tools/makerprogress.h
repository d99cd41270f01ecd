#ifndef PHOTOVIEWER_TOOLS_MAKERPROGRESS_H
#define PHOTOVIEWER_TOOLS_MAKERPROGRESS_H

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/ioctl.h>
#include <unistd.h>

#include "makertext.h"

// The progress line on a terminal: the count and the file being read, at
// most a few times a second (a terminal that scrolls 20 000 names slows the
// maker down), written over itself and cleared for any other message.
class Progress
{
public:
    Progress() : on(isatty(STDERR_FILENO) == 1) {}

    void show(std::size_t done, std::size_t total, const std::string& file)
    {
        if (!on)
            return;
        const Clock::time_point now = Clock::now();
        if (shown && now - last < std::chrono::milliseconds(200))
            return;
        last = now;
        std::string line = std::to_string(done + 1) + "/" + std::to_string(total) + " " + file;
        winsize size{};
        const std::size_t width =
            ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
        if (line.size() > width)   // never wrapped: \r goes back only to the line's start
            line = truncated(line, width);
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        shown = true;
    }

    void clear()
    {
        if (shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            shown = false;
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    // The start of `line` within `width` columns, cut between characters.
    static std::string truncated(const std::string& line, std::size_t width)
    {
        std::size_t end = 0, columns = 0;
        while (end < line.size() && columns < width) {
            ++end;
            while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80)
                ++end;
            ++columns;
        }
        return line.substr(0, end);
    }

    const bool on;
    bool shown = false;
    Clock::time_point last;
};

// The one progress line of the run.
extern Progress progress;

void complain(const std::string& what, const std::string& why);

#endif
