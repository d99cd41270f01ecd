#include "main.h"

#include <wx/display.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <malloc.h>

#include <algorithm>

#include "catalogue/path.h"
#include "icon.h"
#include "reload/keptphoto.h"
#include "load/decodeclient.h"
#include "load/holding.h"
#include "load/threads.h"
#include "picture/handlers.h"
#include "reloadoffer.h"

bool MyApp::OnInit()
{
    // The decoding helpers start while the window is built; those the
    // load does not use end with it.
    startDecodeHelpers(loadThreads());
    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340),
                              wxDEFAULT_FRAME_STYLE);
    frame->Show(true);
    return true;
}

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_MENU(ID_QUIT, MyFrame::OnQuit)
    EVT_MENU(wxID_ABOUT, MyFrame::OnAbout)
    EVT_LIST_ITEM_SELECTED(ID_PHOTO_LIST, MyFrame::OnSelect)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, style, wxFrameNameStr)
{
    // A message box shown while the frame is built runs its own event loop,
    // which would show the log's dialog before it; hold the log back until
    // the frame is complete so the user sees the box, then the frame, then
    // the framework's own reports.
    wxLog::Suspend();

    registerImageHandlers();
    // The icon is compiled in: nothing is looked up at run time.
    const wxBitmap iconBitmap =
        wxBitmap::NewFromPNGData(photoviewer_icon_png, sizeof photoviewer_icon_png);
    if (iconBitmap.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(iconBitmap);
        SetIcon(icon);
    }

    auto* fileMenu = new wxMenu(0);
    auto* helpMenu = new wxMenu(0);
    helpMenu->Append(wxID_ABOUT, _("&A propos...\tF1"), _(L"Fenêtre à propos..."));
    fileMenu->Append(ID_QUIT, "&Quit\tAlt-X", _("Quitter le programme"));
    auto* menuBar = new wxMenuBar();
    menuBar->Append(fileMenu, "&Fichier");
    menuBar->Append(helpMenu, "&Aide");
    SetMenuBar(menuBar);
    // Under a window manager the framework holds the frame's first showing
    // back until the manager has told the size of its borders, and lays the
    // frame out at 2 x 1 pixels meanwhile: the menu bar, whose two menus
    // need about a hundred, would be given less than its minimum width (a
    // Gtk-CRITICAL from gtk_distribute_natural_allocation). It joins the
    // layout once the frame is shown at its size; the frame's layout is the
    // same as with the bar there from the start.
    menuBar->Show(false);
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        wxMenuBar* bar = GetMenuBar();
        if (event.IsShown() && bar && !bar->IsShown()) {
            bar->Show(true);
            SendSizeEvent();
        }
    });

    PhotoList* list = buildContent();
    loadXML(_("photos.xml"));
    fillList(list);
    fullScreen = std::make_unique<FullScreenEntry>(this, list, photoPanel, catalogue);
    tools = std::make_unique<ViewTools>(this, list, photoPanel, catalogue, *fullScreen);
    watch = std::make_unique<CatalogueWatch>([this] {
        ReloadOffer::offer(this, [this] { reload(); });
    });
    // The system's watch is handed to the event loop, which runs from now.
    CallAfter([this] { watchCatalogue(); });

    CreateStatusBar(2, wxST_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, 0, wxStatusLineNameStr);
    SetStatusText(_("photos.xml"), 0);

    wxLog::Resume();
}

PhotoList* MyFrame::buildContent()
{
    auto* content = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxCLIP_CHILDREN, wxPanelNameStr);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, content, wxEmptyString);

    auto* list = new PhotoList(content, ID_PHOTO_LIST, catalogue);
    // On GTK the list's best size follows its items; the list keeps the
    // framework's default control size, 100 pixels wide, whatever it holds.
    list->SetMinSize(wxSize(100, 80));
    box->Add(list, 0, wxEXPAND, 10);

    photoPanel = new wxPhoto(content, wxID_ANY);
    box->Add(photoPanel, 1, wxEXPAND, 0);

    content->SetSizer(box);
    return list;
}

void MyFrame::fillList(PhotoList* list)
{
    list->showCatalogue();
    // The first photo is shown without selecting its item.
    if (!catalogue.empty())
        photoPanel->setPhoto(catalogue[0].get());
}

// cppcheck-suppress passedByValue ; the path is the caller's copy to keep
void MyFrame::loadXML(wxString path)
{
    // A picture held at the screen's size is held for the largest screen,
    // in its pixels, so that no view of it is enlarged.
    HoldBox largest;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxDisplay display(i);
        const wxSize size = display.GetGeometry().GetSize() * display.GetScaleFactor();
        if (uint64_t(size.x) * uint64_t(size.y) > uint64_t(largest.width) * largest.height)
            largest = HoldBox{uint32_t(size.x), uint32_t(size.y)};
    }
    setHoldScreen(largest);
    LoadProgress progress;
    const bool loaded = readCatalogue(
        path, catalogue,
        [&progress](size_t done, size_t total, const wxString& label) {
            return progress.step(done, total, label);
        },
        [&progress] { return progress.waiting(); });
    if (!loaded)
        wxMessageBox(_(L"Fichier mal formé"), "Message", wxOK | wxCENTRE, nullptr);
}

void MyFrame::OnQuit(wxCommandEvent&)
{
    Close(true);
}

void MyFrame::OnAbout(wxCommandEvent&)
{
    wxMessageBox(_("Exemple de programme utilisant wxWidgets.\n"), _("A propos"),
                 wxOK | wxICON_INFORMATION, this);
}

void MyFrame::OnSelect(wxListEvent& event)
{
    const long index = event.GetIndex();
    if (index < 0 || static_cast<size_t>(index) >= catalogue.size())
        return;
    photoPanel->setPhoto(catalogue[index].get());
    // Browsing goes on to a neighbour, most often: have both ready.
    const size_t i = static_cast<size_t>(index);
    photoPanel->view->prepareAhead(i > 0 ? &catalogue[i - 1]->image : nullptr,
                                   i + 1 < catalogue.size() ? &catalogue[i + 1]->image : nullptr);
}

void MyFrame::watchCatalogue()
{
    std::vector<wxString> files(catalogue.size() + 1);
    files[0] = _("photos.xml");
    std::transform(catalogue.begin(), catalogue.end(), files.begin() + 1,
                   [](const std::unique_ptr<Photo>& photo) {
                       // The file the load found, in a foreign folder it may be; else
                       // the one the catalogue's text would name, should it come.
                       return !photo->path.empty() ? photo->path : resolvePicturePath(photo->img);
                   });
    watch->watch(files);
}

void MyFrame::reload()
{
    // The full-screen window shows the records: it is left first, and the
    // catalogue read once it is gone (a window being destroyed is sent no
    // idle time, so it touches no record meanwhile).
    if (FullScreen* shown = fullScreen->window()) {
        shown->leave();
        CallAfter([this] { reload(); });
        return;
    }
    auto* list = dynamic_cast<PhotoList*>(FindWindow(ID_PHOTO_LIST));
    if (!list)
        return;
    const Photo* shown = photoPanel->photo;
    const long position = shown ? shown->id : -1;
    const wxString label = shown ? shown->nom : wxString();
    const bool selected = list->GetSelectedItemCount() > 0;

    // Nothing keeps a picture of the old records any more, then they go,
    // and the memory they held is given back to the system, whose figures
    // the new load's memory check reads: the two catalogues' pictures are
    // never held at once.
    list->SetItemCount(0);
    photoPanel->forgetPhoto();
    catalogue.clear();
    malloc_trim(0);

    loadXML(_("photos.xml"));
    list->showCatalogue();
    tools->catalogueChanged();
    const long kept = keptPhoto(catalogue, label, position);
    if (kept >= 0 && selected) {
        tools->select(kept);
    } else if (!catalogue.empty()) {
        // As at start-up: shown without its item selected; the first photo
        // when none was shown (the catalogue read before had none).
        photoPanel->setPhoto(catalogue[static_cast<size_t>(std::max(kept, 0L))].get());
    }
    watchCatalogue();
}
