// The main window's tools: the keys window, find and showing a file in its
// folder, under a real window manager.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "findwindow.h"
#include "keyswindow.h"
#include "keytable.h"
#include "main.h"
#include "testutil.h"
#include "windowmanager.h"

namespace {

// Records what the viewer asks of the desktop, answering as told.
class RecordingOpener : public FolderOpener
{
public:
    bool managerThere = true, openerThere = true;
    std::vector<wxString> shown, opened;

    bool showItems(const wxString& uri) override
    {
        shown.push_back(uri);
        return managerThere;
    }
    bool openFolder(const wxString& folder) override
    {
        opened.push_back(folder);
        return openerThere;
    }
};

const char* const catalogue =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>"
    "<photo><nom>Coucher de soleil</nom><img>rouge.png</img><lieu>Biarritz</lieu>"
    "<date>14 août 2023</date><theme>Mer</theme></photo>"
    "<photo><nom>Église Saint-Étienne</nom><img>vert.png</img><lieu>Caen</lieu>"
    "<date>2 février 2021</date><theme>Architecture</theme></photo>"
    "<photo><nom>Le port</nom><img>été à Ré/bleu.png</img><lieu>Île de Ré</lieu>"
    "<date>15 AOÛT 2023</date><theme>Mer</theme></photo>"
    "<photo><nom>Absente</nom><img>absente.png</img><lieu>Brest</lieu></photo>"
    "<photo><nom>Phare</nom><img>rouge.png</img><lieu>Pointe du Raz</lieu><date></date>"
    "<theme>mer</theme></photo>"
    "</photos>";

class ToolsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { manager = std::make_unique<WindowManager>(); }
    static void TearDownTestSuite() { manager.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(WindowManager::running()) << "openbox did not start";
        writePicture("rouge.png", 400, 300, wxColour(255, 0, 0));
        writePicture("vert.png", 300, 200, wxColour(0, 255, 0));
        ASSERT_TRUE(wxMkdir(wxString::FromUTF8("été à Ré")));
        writePicture(wxString::FromUTF8("été à Ré/bleu.png"), 200, 300, wxColour(0, 0, 255));
        dir.write("photos.xml", catalogue);
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
        list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(frame->catalogue.size(), 5u);
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return frame->IsShownOnScreen(); }));
        focusMain();
    }

    void TearDown() override
    {
        frame->Destroy();
        settle();
    }

    void focusMain()
    {
        frame->Raise();
        list->SetFocus();
        yieldUntil([this] { return frame->IsActive(); });
        settle();
    }

    long selected() const { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    wxString shownLabel() const { return frame->photoPanel->nomText->GetValue(); }
    KeysWindow* keysWindow() const
    {
        return dynamic_cast<KeysWindow*>(wxWindow::FindWindowByName("keys", frame));
    }

    static std::unique_ptr<WindowManager> manager;
    TempDir dir;
    MyFrame* frame = nullptr;
    wxListCtrl* list = nullptr;
    wxUIActionSimulator sim;
};

std::unique_ptr<WindowManager> ToolsTest::manager;

TEST_F(ToolsTest, TheKeysWindowListsTheKeyTable)
{
    sim.Char(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(yieldUntil([this] { return keysWindow() && keysWindow()->IsShownOnScreen(); }));
    KeysWindow* window = keysWindow();
    EXPECT_EQ(window->GetTitle(), L"Raccourcis clavier");

    // Each place's heading, then each of its rows, in the table's order.
    std::vector<std::pair<wxString, wxString>> expected;
    for (const KeyPlace place : keyPlaces()) {
        expected.emplace_back(placeTitle(place), wxString());
        for (const KeyAction& action : keyTable())
            if (action.place == place)
                expected.emplace_back(action.keys, action.does);
    }
    wxListCtrl* rows = window->rows();
    ASSERT_EQ(rows->GetItemCount(), long(expected.size()));
    for (long i = 0; i < rows->GetItemCount(); ++i) {
        EXPECT_EQ(rows->GetItemText(i, 0), expected[size_t(i)].first) << i;
        EXPECT_EQ(rows->GetItemText(i, 1), expected[size_t(i)].second) << i;
    }
    // The keys the zoom, turn and copy tools bring are in it as written.
    for (const wchar_t* keys : {L"Ctrl++, Ctrl+−", L"Ctrl+molette", L"Ctrl+0", L"Ctrl+R",
                                L"Ctrl+Maj+R", L"Ctrl+Maj+C", L"Glisser l'image"})
        EXPECT_NE(rows->FindItem(-1, keys), -1) << wxString(keys).utf8_str();

    // Escape closes it; "?" in the list opens the same window again.
    window->Raise();
    yieldUntil([window] { return window->IsActive(); });
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([window] { return !window->IsShown(); }));
    focusMain();
    sim.Char('?', wxMOD_SHIFT);
    ASSERT_TRUE(yieldUntil([window] { return window->IsShownOnScreen(); }));
    EXPECT_EQ(keysWindow(), window);
}

TEST_F(ToolsTest, ThePictureMenuHoldsTheFullScreenItemsThenTheTools)
{
    const std::unique_ptr<wxMenu> menu = ViewTools::viewMenu();
    const std::vector<wxString> labels = {L"Plein écran\tF11", L"Diaporama\tF5", wxString(),
                                          L"Afficher dans le dossier", L"Rechercher…\tCtrl-F",
                                          L"Raccourcis clavier\tShift-F1"};
    ASSERT_EQ(menu->GetMenuItemCount(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(menu->FindItemByPosition(i)->GetItemLabel(), labels[i]) << i;

    // The full-screen items open full screen as they did.
    frame->tools->choose(FullScreenEntry::ID_SLIDESHOW);
    ASSERT_TRUE(yieldUntil([this] {
        return frame->fullScreen->window() && frame->fullScreen->window()->IsShownOnScreen();
    }));
    EXPECT_TRUE(frame->fullScreen->window()->slideshowRunning());
    frame->fullScreen->window()->leave();
    ASSERT_TRUE(yieldUntil([this] { return !frame->fullScreen->window(); }));
    frame->tools->choose(FullScreenEntry::ID_FULL_SCREEN);
    ASSERT_TRUE(yieldUntil([this] { return frame->fullScreen->window() != nullptr; }));
    EXPECT_FALSE(frame->fullScreen->window()->slideshowRunning());
    frame->fullScreen->window()->leave();
    settle();

    frame->tools->choose(ViewTools::ID_KEYS);
    ASSERT_TRUE(yieldUntil([this] { return keysWindow() && keysWindow()->IsShownOnScreen(); }));
    frame->tools->choose(ViewTools::ID_FIND);
    ASSERT_TRUE(yieldUntil([this] {
        return frame->tools->findWindow() && frame->tools->findWindow()->IsShownOnScreen();
    }));
}

TEST_F(ToolsTest, FindSelectsTheMatchesAndEnterAndShiftEnterMoveBetweenThem)
{
    sim.Char('f', wxMOD_CONTROL);
    ASSERT_TRUE(yieldUntil([this] {
        FindWindow* find = frame->tools->findWindow();
        return find && find->IsShownOnScreen() && find->IsActive();
    }));
    FindWindow* find = frame->tools->findWindow();
    EXPECT_EQ(find->GetTitle(), L"Rechercher");
    settle();

    // Accents and case ignored, in every field; the list's selection follows.
    sim.Text("eglise");
    ASSERT_TRUE(yieldUntil([this] { return selected() == 1; })) << selected();
    EXPECT_EQ(shownLabel(), L"Église Saint-Étienne");
    EXPECT_EQ(find->message(), L"1 photo correspond");

    find->query()->Clear();
    // The dates of photos 0 and 2, and of photo 3, which has none of its
    // own and so takes photo 2's.
    sim.Text("aout");
    ASSERT_TRUE(yieldUntil([this] { return selected() == 2; })) << selected();
    EXPECT_EQ(find->message(), L"3 photos correspondent");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(yieldUntil([this] { return selected() == 3; })) << selected();
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(yieldUntil([this] { return selected() == 0; })) << selected();
    sim.Char(WXK_RETURN, wxMOD_SHIFT);
    ASSERT_TRUE(yieldUntil([this] { return selected() == 3; })) << selected();
    sim.Char(WXK_RETURN, wxMOD_SHIFT);
    ASSERT_TRUE(yieldUntil([this] { return selected() == 2; })) << selected();
    EXPECT_EQ(shownLabel(), L"Le port");

    find->query()->Clear();
    sim.Text("MER");   // themes "Mer" (photos 0, 2 and 3, which takes it) and "mer"
    ASSERT_TRUE(yieldUntil([find] { return find->message() == L"4 photos correspondent"; }))
        << find->message();
    EXPECT_EQ(selected(), 2);   // the photo shown holds it: it stays

    sim.Text("zz");
    ASSERT_TRUE(yieldUntil([find] { return find->message() == L"Aucune photo ne correspond"; }));
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(shownLabel(), L"Le port");

    // A single selection: the photos found before are not left selected.
    EXPECT_EQ(list->GetSelectedItemCount(), 1);
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([find] { return !find->IsShown(); }));
}

TEST_F(ToolsTest, ShowInFolderAsksTheFileManagerThenTheOpenerThenSaysSo)
{
    auto recording = std::make_unique<RecordingOpener>();
    RecordingOpener& opener = *recording;
    frame->tools->opener = std::move(recording);
    frame->tools->select(2);   // été à Ré/bleu.png
    ASSERT_EQ(shownLabel(), L"Le port");
    DialogRecorder dialogs;

    wxFileName file(wxString::FromUTF8("été à Ré/bleu.png"));
    file.MakeAbsolute();

    frame->tools->choose(ViewTools::ID_SHOW_IN_FOLDER);
    ASSERT_EQ(opener.shown.size(), 1u);
    // The absolute path, its accents and spaces as UTF-8 bytes written %XX
    // (the test's folder is named in plain letters, digits and "/-_.").
    EXPECT_EQ(opener.shown[0], "file://" + wxGetCwd() + "/%C3%A9t%C3%A9%20%C3%A0%20R%C3%A9/bleu.png");
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(dialogs.shown.empty());

    opener.managerThere = false;
    frame->tools->choose(ViewTools::ID_SHOW_IN_FOLDER);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], file.GetPath());
    EXPECT_TRUE(dialogs.shown.empty());

    opener.openerThere = false;
    frame->tools->choose(ViewTools::ID_SHOW_IN_FOLDER);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].message.StartsWith(L"Impossible d'afficher « "))
        << dialogs.shown[0].message;
    EXPECT_EQ(dialogs.shown[0].caption, L"Afficher dans le dossier");

    // A photo whose file is not there: nothing is asked of the desktop.
    frame->tools->select(3);
    frame->tools->choose(ViewTools::ID_SHOW_IN_FOLDER);
    EXPECT_EQ(opener.shown.size(), 3u);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].message, L"Le fichier de cette photo n'existe pas : « absente.png ».");
}

}

namespace {

// The reload offer comes over the full-screen window too: asked there, the
// reload leaves full screen first, and the photo shown last stays shown.
TEST_F(ToolsTest, AReloadAskedInFullScreenLeavesItFirst)
{
    frame->tools->choose(FullScreenEntry::ID_FULL_SCREEN);
    ASSERT_TRUE(yieldUntil([this] {
        return frame->fullScreen->window() && frame->fullScreen->window()->IsShownOnScreen();
    }));
    frame->fullScreen->window()->show(2);
    settle();
    std::string edited = catalogue;
    const std::string place = "<lieu>\xC3\x8Ele de R\xC3\xA9</lieu>";   // Île de Ré
    ASSERT_NE(edited.find(place), std::string::npos);
    edited.replace(edited.find(place), place.size(), "<lieu>Saint-Martin-de-R\xC3\xA9</lieu>");
    dir.write("photos.xml", edited);
    frame->reload();
    ASSERT_TRUE(yieldUntil([this] { return !frame->fullScreen->window(); }));
    ASSERT_TRUE(yieldUntil([this] { return frame->photoPanel->photo == frame->catalogue[2].get(); }));
    settle();
    EXPECT_EQ(frame->catalogue.size(), 5u);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(shownLabel(), L"Le port");
    EXPECT_EQ(frame->photoPanel->lieuText->GetValue(), L"Saint-Martin-de-Ré");
}

}
