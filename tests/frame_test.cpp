/*
 * Drives the main window with simulated keys and checks its title, menus, status bar and ways of
 * closing. Each test gets its own window from the fixture. Simulated input arrives through the
 * event loop, so the tests wait with yieldUntil for a visible result before they check further.
 * Message boxes are checked through a recorder, and a weak reference tells when the window is
 * really gone.
 */
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "main.h"
#include "testutil.h"

namespace {

// A main frame shown on screen as the program shows it, in a directory
// holding an empty catalogue.
class FrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The catalogue must be there before the window is built: the constructor is given no
        // path, and the status bar is expected to name this file.
        dir.write("photos.xml", "<photos/>");
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return frame->IsShownOnScreen(); }));
        settle();
    }

    void TearDown() override
    {
        // Null when the test has already closed the window. Destroy only schedules the deletion of
        // a frame, which the settle below lets happen.
        if (frame)
            frame->Destroy();
        settle();
    }

    // Keys go to the window under the pointer when no window manager runs.
    void pointInto()
    {
        sim.MouseMove(frame->GetScreenRect().GetPosition() + wxPoint(200, 150));
        settle();
    }

    TempDir dir;
    LogCapture log;
    DialogRecorder dialogs;
    wxUIActionSimulator sim;
    // Turns null by itself when the frame is deleted, so the quit tests wait for a real deletion
    // and not just for the window to hide.
    wxWeakRef<MyFrame> frame;
};

TEST_F(FrameTest, TitleGeometryAndStyle)
{
    EXPECT_EQ(frame->GetTitle(), "Visualisation de photos");
    EXPECT_EQ(frame->GetPosition(), wxPoint(50, 50));
    EXPECT_EQ(frame->GetSize(), wxSize(450, 340));
    EXPECT_EQ(frame->GetWindowStyleFlag(), wxDEFAULT_FRAME_STYLE);
    EXPECT_EQ(frame->GetName(), "frame");
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_TRUE(frame->GetIcons().GetIconByIndex(0).IsOk());
    EXPECT_TRUE(log.entries.empty()) << log.dump();
}

TEST_F(FrameTest, Menus)
{
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&Fichier");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Aide");

    const struct
    {
        size_t menu;
        int id;
        wxString label, help;
    } items[] = {
        {0, ID_QUIT, "&Quit\tAlt-X", "Quitter le programme"},
        {1, wxID_ABOUT, "&A propos...\tF1", L"Fenêtre à propos..."},
    };
    for (const auto& item : items) {
        const wxMenu* menu = bar->GetMenu(item.menu);
        ASSERT_EQ(menu->GetMenuItemCount(), 1u);
        const wxMenuItem* entry = menu->FindItemByPosition(0);
        EXPECT_EQ(entry->GetId(), item.id);
        // GetItemLabel keeps the ampersand and the text after the tab, so comparing whole labels
        // also checks the shortcuts.
        EXPECT_EQ(entry->GetItemLabel(), item.label);
        EXPECT_EQ(entry->GetHelp(), item.help);
        EXPECT_EQ(entry->GetKind(), wxITEM_NORMAL);
    }
    EXPECT_EQ(ID_QUIT, 1);
    EXPECT_EQ(ID_PHOTO_LIST, 5015);
}

TEST_F(FrameTest, StatusBar)
{
    wxStatusBar* bar = frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetFieldsCount(), 2);
    EXPECT_EQ(bar->GetStatusText(0), "photos.xml");
    EXPECT_EQ(bar->GetStatusText(1), "");
    EXPECT_TRUE(bar->HasFlag(wxST_SIZEGRIP));
    EXPECT_TRUE(bar->HasFlag(wxFULL_REPAINT_ON_RESIZE));
    EXPECT_EQ(bar->GetName(), "status_line");
    // The two fields share the width.
    wxRect first, second;
    ASSERT_TRUE(bar->GetFieldRect(0, first) && bar->GetFieldRect(1, second));
    // An odd width cannot be halved evenly, so a difference of up to two pixels is let through.
    EXPECT_LE(std::abs(first.width - second.width), 2);
}

TEST_F(FrameTest, F1ShowsTheAboutBox)
{
    pointInto();
    sim.Char(WXK_F1);
    ASSERT_TRUE(yieldUntil([this] { return !dialogs.shown.empty(); }));
    const DialogRecorder::Shown& box = dialogs.shown[0];
    EXPECT_EQ(box.message, "Exemple de programme utilisant wxWidgets.\n");
    EXPECT_EQ(box.caption, "A propos");
    EXPECT_EQ(box.style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(box.parent, frame.get());
    EXPECT_TRUE(frame);   // the box leaves the frame open
}

TEST_F(FrameTest, AltXQuitsAtOnce)
{
    pointInto();
    sim.Char('x', wxMOD_ALT);
    EXPECT_TRUE(yieldUntil([this] { return !frame; }));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FrameTest, TheQuitMenuItemAndTheCloseBoxQuit)
{
    wxCommandEvent quit(wxEVT_MENU, ID_QUIT);
    frame->GetEventHandler()->ProcessEvent(quit);
    EXPECT_TRUE(yieldUntil([this] { return !frame; }));

    // The first window is gone, so the same reference takes a second one, which TearDown would
    // destroy if closing it failed.
    frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    frame->Show(true);
    EXPECT_TRUE(frame->Close(false));   // what the window manager's close box asks
    EXPECT_TRUE(yieldUntil([this] { return !frame; }));
}

TEST_F(FrameTest, MenuHelpShowsInTheStatusBarAndGoesAway)
{
    pointInto();
    wxStatusBar* bar = frame->GetStatusBar();
    // F10 opens the first menu, Down highlights its item, Right goes on to
    // the next menu.
    bool open = false;
    // Skip passes the event on, so the frame's own handling of menus still runs beside this flag.
    frame->Bind(wxEVT_MENU_OPEN, [&open](wxMenuEvent& event) {
        open = true;
        event.Skip();
    });
    sim.Char(WXK_F10);
    ASSERT_TRUE(yieldUntil([&] { return open; }));
    sim.Char(WXK_DOWN);
    EXPECT_TRUE(yieldUntil([&] { return bar->GetStatusText(0) == "Quitter le programme"; }))
        << bar->GetStatusText(0);
    sim.Char(WXK_RIGHT);
    EXPECT_TRUE(yieldUntil([&] { return bar->GetStatusText(0) == wxString(L"Fenêtre à propos..."); }))
        << bar->GetStatusText(0);
    // The first Escape is handled before the second is sent; the file name must be back in the
    // field once the menus are closed.
    sim.Char(WXK_ESCAPE);
    settle();
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(yieldUntil([&] { return bar->GetStatusText(0) == "photos.xml"; }))
        << bar->GetStatusText(0);
    EXPECT_TRUE(dialogs.shown.empty());
}

}
