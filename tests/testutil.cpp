/*
 * Lets the window tests watch the program from outside: it records the framework's log messages
 * and dialogs, turns the event loop by hand and reads the painted pixels back from the X server.
 * The log capture and the temporary folder change state of the whole process, the log target and
 * the working directory, and put it back when destroyed, so nested ones must end in reverse order.
 * Waiting for a drawing joins the two other halves: events are handled between grabs until the
 * expected box appears.
 */
#include "testutil.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/palette.h>

LogCapture::LogCapture()
{
    previous = wxLog::SetActiveTarget(this);
}

LogCapture::~LogCapture()
{
    wxLog::SetActiveTarget(previous);
}

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    // wxWidgets numbers its levels from the gravest up, so this keeps errors through to info and
    // drops debug and trace messages.
    if (level <= wxLOG_Info)
        entries.push_back({level, msg});
}

bool LogCapture::has(wxLogLevel level, const wxString& text) const
{
    for (const Entry& e : entries)
        if (e.level == level && e.text == text)
            return true;
    return false;
}

wxString LogCapture::dump() const
{
    wxString out;
    for (const Entry& e : entries)
        out << "[" << e.level << "] " << e.text << "\n";
    return out;
}

int DialogRecorder::Enter(wxDialog* dialog)
{
    // A dialog that is no message box has only its title to tell, which then stands as both
    // message and caption.
    Shown s{dialog->GetTitle(), dialog->GetTitle(), 0, dialog->GetParent()};
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        s.message = box->GetMessage();
        s.caption = box->GetCaption();
        s.style = box->GetMessageDialogStyle();
    }
    // Recorded before the callback runs, so that onShow already finds this dialog in `shown`.
    shown.push_back(s);
    if (onShow)
        onShow(s);
    // Any value but wxID_NONE keeps the dialog from being shown and becomes ShowModal's result, so
    // the test never blocks and the caller sees OK.
    return wxID_OK;
}

TempDir::TempDir()
{
    // A writable array, as mkdtemp puts the chosen name over the X's.
    char templ[] = "/tmp/photoviewer-test-XXXXXX";
    dir = wxString::FromUTF8(mkdtemp(templ));
    previousCwd = wxGetCwd();
    wxSetWorkingDirectory(dir);
}

TempDir::~TempDir()
{
    // The process leaves the folder before it is deleted, or it would be left in a directory that
    // is gone.
    wxSetWorkingDirectory(previousCwd);
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

void TempDir::write(const wxString& name, const std::string& bytes) const
{
    std::ofstream out(std::string(name.utf8_str()), std::ios::binary);
    out << bytes;
}

void givePalette(wxImage& image, const wxColour& colour)
{
    // The second entry, black, only fills the table; the picture's one colour is entry 0.
    unsigned char r[] = {colour.Red(), 0}, g[] = {colour.Green(), 0}, b[] = {colour.Blue(), 0};
    image.SetPalette(wxPalette(2, r, g, b));
}

std::string imageMagickConvert()
{
    return access("/usr/bin/convert-im6.q16", X_OK) == 0 ? "/usr/bin/convert-im6.q16" : "convert";
}

void writePicture(const wxString& name, int w, int h, const wxColour& colour, wxBitmapType type)
{
    wxImage image(w, h, false);
    image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
    // The GIF writer takes its colour table from the image's palette, which a new wxImage lacks.
    if (type == wxBITMAP_TYPE_GIF)
        givePalette(image, colour);
    image.SaveFile(name, type);
}

bool yieldUntil(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one already true returns at once and one met
    // during the last sleep still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // With true, a call made while a yield is already under way returns quietly instead of
        // raising an assertion.
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();   // as the main loop does when it runs dry
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// For when there is no condition to wait on: ten turns of the loop, at least 100 ms in all.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ScreenGrab::ScreenGrab(wxWindow* window)
{
    // One connection, opened at the first grab and kept for the process; if that fails, later
    // grabs return early too.
    static Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    const wxSize client = window->GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    // Read from the root window, so whatever covers the window is grabbed with it, and the client
    // area must lie wholly on the screen.
    XImage* image = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y,
                              client.x, client.y, AllPlanes, ZPixmap);
    if (!image)
        return;
    width = client.x;
    height = client.y;
    rgb.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Taken as 0xRRGGBB: 0x3366cc gives 0x33, 0x66 and 0xcc.
            const unsigned long p = XGetPixel(image, x, y);
            unsigned char* out = &rgb[(size_t(y) * width + x) * 3];
            out[0] = (p >> 16) & 0xff;
            out[1] = (p >> 8) & 0xff;
            out[2] = p & 0xff;
        }
    XDestroyImage(image);
}

wxColour ScreenGrab::at(int x, int y) const
{
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return wxColour(p[0], p[1], p[2]);
}

wxRect ScreenGrab::find(const wxColour& colour) const
{
    // The bounds start inside out, so the first match sets all four and an x1 still at -1 means
    // none. Columns 10 to 19 give a width of 19 - 10 + 1 = 10.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) == colour) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? wxRect() : wxRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

wxRect centredIn(const wxWindow* window, const wxSize& drawn)
{
    const wxSize area = window->GetClientSize();
    return wxRect(wxPoint((area.x - drawn.x) / 2, (area.y - drawn.y) / 2), drawn);
}

wxRect waitForColourBox(wxWindow* window, const wxColour& colour, const wxRect& expected)
{
    // The last box seen is returned even when time runs out, so a failed comparison shows what was
    // on the screen.
    wxRect seen;
    yieldUntil([&] {
        seen = ScreenGrab(window).find(colour);
        return seen == expected;
    });
    return seen;
}
