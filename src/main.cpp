#include "main.h"

#include <algorithm>
#include <climits>

#include <expat.h>

#include <wx/icon.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include "icon.h"

namespace {

struct NestingScan
{
    int depth = 0;
    bool tooDeep = false;
    XML_Parser parser;
};

// Any encoding that expat does not know is read byte for byte: the scan
// only needs the markup, which is ASCII in every encoding the framework reads.
int XMLCALL bytewiseEncoding(void*, const XML_Char*, XML_Encoding* info)
{
    for (int i = 0; i < 256; ++i)
        info->map[i] = i;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

void XMLCALL enterElement(void* data, const XML_Char*, const XML_Char**)
{
    auto* scan = static_cast<NestingScan*>(data);
    if (++scan->depth > maxCatalogueDepth) {
        scan->tooDeep = true;
        XML_StopParser(scan->parser, XML_FALSE);
    }
}

void XMLCALL leaveElement(void* data, const XML_Char*)
{
    --static_cast<NestingScan*>(data)->depth;
}

// Whether the document nests elements deeper than maxCatalogueDepth. The
// framework frees its node tree recursively, so such a document would
// exhaust the stack, even one whose parsing fails part way. Any other fault
// is left for the framework's parser to report.
bool nestedTooDeep(const wxMemoryBuffer& document)
{
    NestingScan scan;
    scan.parser = XML_ParserCreate(nullptr);
    if (!scan.parser)
        return false;
    XML_SetUserData(scan.parser, &scan);
    XML_SetElementHandler(scan.parser, enterElement, leaveElement);
    XML_SetUnknownEncodingHandler(scan.parser, bytewiseEncoding, nullptr);
    const char* bytes = static_cast<const char*>(document.GetData());
    const size_t size = document.GetDataLen(), piece = 1 << 20;
    for (size_t done = 0; done == 0 || done < size; done += piece) {
        const size_t n = std::min(piece, size - done);
        if (XML_Parse(scan.parser, bytes + done, int(n), done + n == size) != XML_STATUS_OK)
            break;
    }
    XML_ParserFree(scan.parser);
    return scan.tooDeep;
}

}

bool readCatalogue(const wxString& path, Catalogue& catalogue, const LoadObserver& observer)
{
    // The file is read once, into memory, for the nesting scan and the parser.
    wxMemoryBuffer document;
    {
        wxFileInputStream file(path);   // logs "can't open file" itself
        if (!file.IsOk())
            return false;
        wxMemoryOutputStream bytes;
        file.Read(bytes);
        const size_t size = bytes.GetSize();
        bytes.CopyTo(document.GetWriteBuf(size), size);
        document.UngetWriteBuf(size);
    }
    if (nestedTooDeep(document)) {
        wxLogError(_("The catalogue '%s' nests its elements more than %d levels deep."), path,
                   maxCatalogueDepth);
        return false;
    }

    wxXmlDocument doc;
    wxMemoryInputStream stream(document.GetData(), document.GetDataLen());
    if (!doc.Load(stream, "UTF-8", 0))
        return false;

    // The texts carry over from one photo element to the next, so a photo
    // that lacks a field repeats the last value given for it.
    wxString nom, img, lieu, date, theme;
    int order = 0;

    const wxXmlNode* root = doc.GetRoot();
    if (root->GetName() != _("photos"))
        return true;

    size_t total = 0;
    if (observer)
        for (const wxXmlNode* node = root->GetChildren(); node; node = node->GetNext())
            total += node->GetName() == _("photo");

    for (const wxXmlNode* node = root->GetChildren(); node; node = node->GetNext()) {
        if (node->GetName() != _("photo"))
            continue;
        for (const wxXmlNode* field = node->GetChildren(); field; field = field->GetNext()) {
            const wxString& name = field->GetName();
            if (name == _("nom"))
                nom = field->GetNodeContent();
            else if (name == _("img"))
                img = field->GetNodeContent();
            else if (name == _("lieu"))
                lieu = field->GetNodeContent();
            else if (name == _("date"))
                date = field->GetNodeContent();
            else if (name == _("theme"))
                theme = field->GetNodeContent();
        }
        if (observer)
            observer(size_t(order), total, nom);
        catalogue.push_back(std::make_unique<Photo>(order++, nom, img, lieu, date, theme));
    }
    return true;
}

std::chrono::milliseconds LoadProgress::delay(1000);

LoadProgress::LoadProgress() = default;

LoadProgress::~LoadProgress()
{
    if (dialog) {
        dialog->Hide();   // now: destruction waits for the next idle time
        dialog->Destroy();
    }
}

void LoadProgress::step(size_t done, size_t total, const wxString& label)
{
    const Clock::time_point now = Clock::now();
    if (!dialog) {
        if (now - start < delay)
            return;
        dialog = new wxProgressDialog(wxString(L"Chargement des photos…"), wxEmptyString,
                                      int(std::min<size_t>(total, INT_MAX)), nullptr,
                                      wxPD_AUTO_HIDE | wxPD_SMOOTH);
    } else if (now - shown < std::chrono::milliseconds(50)) {
        return;   // every update yields to the event loop: keep them few
    }
    shown = now;
    // A label may be as long as the catalogue is; the window shows its start.
    wxString shortLabel = label.Left(60);
    if (shortLabel.length() < label.length())
        shortLabel += L"…";
    dialog->Update(int(std::min<size_t>(done, INT_MAX)),
                   wxString::Format("%zu / %zu\n%s", done + 1, total, shortLabel));
}

bool MyApp::OnInit()
{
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

    wxInitAllImageHandlers();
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

    wxListCtrl* list = buildContent();
    loadXML(_("photos.xml"));
    fillList(list);

    CreateStatusBar(2, wxST_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, 0, wxStatusLineNameStr);
    SetStatusText(_("photos.xml"), 0);

    wxLog::Resume();
}

wxListCtrl* MyFrame::buildContent()
{
    auto* content = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxCLIP_CHILDREN, wxPanelNameStr);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, content, wxEmptyString);

    auto* list = new wxListCtrl(content, ID_PHOTO_LIST, wxDefaultPosition, wxDefaultSize,
                                wxLC_ICON, wxDefaultValidator, wxListCtrlNameStr);
    // On GTK the list's best size follows its items; the list keeps the
    // framework's default control size, 100 pixels wide, whatever it holds.
    list->SetMinSize(wxSize(100, 80));
    box->Add(list, 0, wxEXPAND, 10);

    photoPanel = new wxPhoto(content, wxID_ANY);
    box->Add(photoPanel, 1, wxEXPAND, 0);

    content->SetSizer(box);
    return list;
}

void MyFrame::fillList(wxListCtrl* list)
{
    for (size_t i = 0; i < catalogue.size(); ++i)
        list->InsertItem(static_cast<long>(i), catalogue[i]->getLabel());
    // The first photo is shown without selecting its item.
    if (!catalogue.empty())
        photoPanel->setPhoto(catalogue[0].get());
}

// cppcheck-suppress passedByValue ; the path is the caller's copy to keep
void MyFrame::loadXML(wxString path)
{
    LoadProgress progress;
    const bool loaded = readCatalogue(path, catalogue, [&progress](size_t done, size_t total,
                                                                   const wxString& label) {
        progress.step(done, total, label);
    });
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
    if (index >= 0 && static_cast<size_t>(index) < catalogue.size())
        photoPanel->setPhoto(catalogue[index].get());
}
