#ifndef PHOTOVIEWER_TESTUTIL_H
#define PHOTOVIEWER_TESTUTIL_H

// Helpers shared by the tests that run inside the framework's event loop.

#include <malloc.h>

#include <functional>
#include <ostream>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/window.h>

#include "budgetfeed.h"
#include "memory/budget.h"

inline void PrintTo(const wxColour& c, std::ostream* os)
{
    *os << c.GetAsString(wxC2S_HTML_SYNTAX).utf8_str();
}

inline void PrintTo(const wxSize& s, std::ostream* os)
{
    *os << s.x << "x" << s.y;
}

inline void PrintTo(const wxRect& r, std::ostream* os)
{
    *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// PHOTOVIEWER_THREADS set while it exists.
class ThreadCount
{
public:
    explicit ThreadCount(const char* n)
    {
        if (const char* was = std::getenv("PHOTOVIEWER_THREADS"))
            previous = was;
        setenv("PHOTOVIEWER_THREADS", n, 1);
    }
    ~ThreadCount()
    {
        if (previous.empty())
            unsetenv("PHOTOVIEWER_THREADS");
        else
            setenv("PHOTOVIEWER_THREADS", previous.c_str(), 1);
    }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    std::string previous;
};

// A room of `bytes` more than the reserve, by a cgroup's limit (under
// which the reserve is the process's own).
inline MemoryRoom roomOf(uint64_t bytes)
{
    MemoryRoom room;
    room.cgroup = MemoryBudget::reserve.memory + bytes;
    return room;
}

// What the C library's heap holds now, in every arena: the pictures, when
// they are decoded in this process.
inline uint64_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return uint64_t(info.uordblks) + uint64_t(info.hblkhd);
}

// Collects what is logged while it exists, instead of showing it.
class LogCapture : public wxLog
{
public:
    struct Entry
    {
        wxLogLevel level;
        wxString text;
    };

    LogCapture();
    ~LogCapture() override;

    std::vector<Entry> entries;
    bool has(wxLogLevel level, const wxString& text) const;
    wxString dump() const;   // for failure messages

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* previous;
};

// Answers every modal dialog with OK before it is shown, recording what a
// message box would have said.
class DialogRecorder : public wxModalDialogHook
{
public:
    struct Shown
    {
        wxString message;
        wxString caption;
        long style;
        wxWindow* parent;
    };

    DialogRecorder() { Register(); }
    ~DialogRecorder() override { Unregister(); }

    std::vector<Shown> shown;
    std::function<void(const Shown&)> onShow;   // runs while the dialog is "open"

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// A fresh temporary directory that is the working directory while it exists.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const wxString& path() const { return dir; }
    void write(const wxString& name, const std::string& bytes) const;

private:
    wxString dir;
    wxString previousCwd;
};

// Gives a one-colour picture the palette that GIF needs.
void givePalette(wxImage& image, const wxColour& colour);

// ImageMagick's convert: /usr/local/bin may hold something else of that name.
std::string imageMagickConvert();

// Writes a w x h picture of one colour in the given format.
void writePicture(const wxString& name, int w, int h, const wxColour& colour,
                  wxBitmapType type = wxBITMAP_TYPE_PNG);

// Processes events until `done` holds or `seconds` have passed; returns done().
bool yieldUntil(const std::function<bool()>& done, double seconds = 5.0);

// Processes pending events a few times, for states that have nothing to wait on.
void settle();

// Screen pixels of a window's client area, read back from the X server.
class ScreenGrab
{
public:
    explicit ScreenGrab(wxWindow* window);
    wxColour at(int x, int y) const;
    // Bounding box of the pixels of `colour` (empty rectangle when none).
    wxRect find(const wxColour& colour) const;
    wxSize size() const { return wxSize(width, height); }

private:
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// Where a picture of size `drawn` sits when centred in the window's client area.
wxRect centredIn(const wxWindow* window, const wxSize& drawn);

// Waits until the window's client area shows `colour` in exactly `expected`
// (or nowhere, when expected is empty); returns the last box seen.
wxRect waitForColourBox(wxWindow* window, const wxColour& colour, const wxRect& expected);

#endif
