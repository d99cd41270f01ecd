#include "main.h"

#include <algorithm>

#include <expat.h>

#include <wx/icon.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/wfstream.h>

#include "allocationwatch.h"
#include "icon.h"
#include "xmlencoding.h"

namespace {

// The catalogue read straight from expat, the parser under the framework's
// XML module, as that module would read it into its node tree: the same
// names, the same texts, the same errors. The module itself is not used
// because it copies a whole text node again for every piece of it that the
// parser delivers (each line, each entity): a megabyte of text would take
// minutes. Nothing is kept of the document but the fields of its photos.
class CatalogueParser
{
public:
    struct Entry
    {
        wxString fields[5];   // nom, img, lieu, date, theme, as carried over
    };

    explicit CatalogueParser(const wxString& path) : path(path) {}

    // Parses the whole document; false, with the parser's report in the
    // log, when it is not well-formed or nests too deep.
    bool parse(const char* bytes, size_t size);

    std::vector<Entry> photos;   // empty unless the root is "photos"

private:
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char**);
    static void XMLCALL onEnd(void* self, const XML_Char*);
    static void XMLCALL onText(void* self, const XML_Char* text, int length);
    static void XMLCALL onCdataStart(void* self);
    static void XMLCALL onCdataEnd(void* self) { static_cast<CatalogueParser*>(self)->endNode(); }
    static void XMLCALL onComment(void* self, const XML_Char*);
    static void XMLCALL onInstruction(void* self, const XML_Char*, const XML_Char*);
    static void XMLCALL onDefault(void*, const XML_Char*, int) {}

    // A node that is not text begins (or a text or CDATA node ends) among
    // the children of a field: later text starts a node of its own.
    void endNode()
    {
        if (depth == fieldDepth)
            appending = Append::none;
    }

    static constexpr int fieldDepth = 3;   // photos > photo > field
    enum class Append { none, toValue, elsewhere };

    int fieldIndex(const wxString& name) const;

    const wxString path;
    // The element names, looked up once: _() converts its text and looks
    // it up at each call, and there are several calls for every element.
    const wxString photosName = _("photos"), photoName = _("photo");
    const wxString fieldNames[5] = {_("nom"), _("img"), _("lieu"), _("date"), _("theme")};
    XML_Parser parser = nullptr;
    int depth = 0;
    bool tooDeep = false;
    bool rootIsPhotos = false;
    bool inPhoto = false;
    wxString running[5];   // the texts carried from one photo to the next
    int field = -1;        // which field the open field element sets
    bool haveValue = false;
    wxString value;        // its first text or CDATA child
    Append appending = Append::none;   // where the next piece of text goes
};

int CatalogueParser::fieldIndex(const wxString& name) const
{
    for (int i = 0; i < 5; ++i)
        if (name == fieldNames[i])
            return i;
    return -1;
}

void XMLCALL CatalogueParser::onStart(void* self, const XML_Char* rawName, const XML_Char**)
{
    auto* p = static_cast<CatalogueParser*>(self);
    p->endNode();
    if (++p->depth > maxCatalogueDepth) {
        // The node tree of such a document would be freed by recursion
        // deep enough to exhaust the stack; no real catalogue comes close.
        p->tooDeep = true;
        XML_StopParser(p->parser, XML_FALSE);
        return;
    }
    const wxString name = wxString::FromUTF8(rawName);
    if (p->depth == 1)
        p->rootIsPhotos = name == p->photosName;
    else if (p->depth == 2 && p->rootIsPhotos)
        p->inPhoto = name == p->photoName;
    else if (p->depth == fieldDepth && p->inPhoto) {
        p->field = p->fieldIndex(name);
        p->haveValue = false;
        p->value.clear();
        p->appending = Append::none;
    }
}

void XMLCALL CatalogueParser::onEnd(void* self, const XML_Char*)
{
    auto* p = static_cast<CatalogueParser*>(self);
    if (p->depth == fieldDepth && p->inPhoto && p->field >= 0) {
        p->running[p->field] = p->haveValue ? p->value : wxString();
        p->field = -1;
    } else if (p->depth == 2 && p->inPhoto) {
        Entry entry;
        std::copy(std::begin(p->running), std::end(p->running), std::begin(entry.fields));
        p->photos.push_back(std::move(entry));
        p->inPhoto = false;
    }
    --p->depth;
    p->endNode();
}

void XMLCALL CatalogueParser::onText(void* self, const XML_Char* text, int length)
{
    auto* p = static_cast<CatalogueParser*>(self);
    if (p->depth != fieldDepth || p->field < 0)
        return;
    const wxString piece = wxString::FromUTF8(text, size_t(length));
    switch (p->appending) {
    case Append::toValue:
        p->value += piece;
        break;
    case Append::elsewhere:
        break;
    case Append::none:
        // A text node begins, unless the piece is only white space.
        if (piece.find_first_not_of(" \t\r\n") == wxString::npos)
            break;
        if (!p->haveValue) {
            p->haveValue = true;
            p->value = piece;
            p->appending = Append::toValue;
        } else {
            p->appending = Append::elsewhere;
        }
        break;
    }
}

void XMLCALL CatalogueParser::onCdataStart(void* self)
{
    auto* p = static_cast<CatalogueParser*>(self);
    if (p->depth != fieldDepth || p->field < 0)
        return;
    // A CDATA node, kept even when it holds only white space.
    p->appending = p->haveValue ? Append::elsewhere : Append::toValue;
    p->haveValue = true;
}

void XMLCALL CatalogueParser::onComment(void* self, const XML_Char*)
{
    static_cast<CatalogueParser*>(self)->endNode();
}

void XMLCALL CatalogueParser::onInstruction(void* self, const XML_Char*, const XML_Char*)
{
    static_cast<CatalogueParser*>(self)->endNode();
}

bool CatalogueParser::parse(const char* bytes, size_t size)
{
    parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetCdataSectionHandler(parser, onCdataStart, onCdataEnd);
    XML_SetCommentHandler(parser, onComment);
    XML_SetProcessingInstructionHandler(parser, onInstruction);
    // With a default handler, references to entities that the document
    // declares are passed over, not expanded, as the XML module does.
    XML_SetDefaultHandler(parser, onDefault);
    XML_SetUnknownEncodingHandler(parser, readUnknownEncoding, nullptr);

    bool ok = true;
    const size_t piece = 1 << 20;
    for (size_t done = 0; ok && (done == 0 || done < size); done += piece) {
        const size_t n = std::min(piece, size - done);
        if (XML_Parse(parser, bytes + done, int(n), done + n == size) != XML_STATUS_OK) {
            ok = false;
            if (tooDeep)
                wxLogError(_("The catalogue '%s' nests its elements more than %d levels deep."),
                           path, maxCatalogueDepth);
            else
                wxLogError(_("XML parsing error: '%s' at line %d"),
                           wxString::FromUTF8(XML_ErrorString(XML_GetErrorCode(parser))),
                           int(XML_GetCurrentLineNumber(parser)));
        }
    }
    XML_ParserFree(parser);
    parser = nullptr;
    return ok;
}

}

// Reads the document at `path` whole and parses it; false, with the
// reports in the log, when it cannot be read or is not well-formed.
static bool parseCatalogue(const wxString& path, CatalogueParser& parser)
{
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
    // The buffer is freed on return: the pictures need the memory more.
    return parser.parse(static_cast<const char*>(document.GetData()), document.GetDataLen());
}

bool readCatalogueTexts(const wxString& path, std::vector<PhotoTexts>& photos)
{
    CatalogueParser parser(path);
    if (!parseCatalogue(path, parser))
        return false;
    for (CatalogueParser::Entry& entry : parser.photos) {
        PhotoTexts texts;
        std::move(std::begin(entry.fields), std::end(entry.fields), std::begin(texts.fields));
        photos.push_back(std::move(texts));
    }
    return true;
}

// The photos left without their pictures, one error for each cause.
static void reportUnloaded(size_t noMemory, size_t stopped, size_t total)
{
    if (noMemory != 0)
        wxLogError(noMemory == 1 ? wxString(L"Mémoire insuffisante : %zu photo sur %zu n'a pas été chargée.")
                                 : wxString(L"Mémoire insuffisante : %zu photos sur %zu n'ont pas été chargées."),
                   noMemory, total);
    if (stopped != 0)
        wxLogError(stopped == 1 ? wxString(L"Chargement arrêté : %zu photo sur %zu n'a pas été chargée.")
                                : wxString(L"Chargement arrêté : %zu photos sur %zu n'ont pas été chargées."),
                   stopped, total);
}

bool readCatalogue(const wxString& path, Catalogue& catalogue, const LoadObserver& observer)
{
    // Before anything is logged: see DecodeLog.
    const DecodeLog decodeLog;
    CatalogueParser parser(path);
    if (!parseCatalogue(path, parser))
        return false;

    // Only a well-formed catalogue gets records: decoding starts here. Each
    // photo's texts are copied into its record and given back at once, so
    // that they are not held twice while the pictures are decoded.
    const size_t total = parser.photos.size();
    size_t noMemory = 0, stopped = 0;
    for (size_t i = 0; i < total; ++i) {
        const wxString* f = parser.photos[i].fields;
        if (stopped == 0 && observer && !observer(i, total, f[0]))
            stopped = total - i;
        auto photo = std::make_unique<Photo>(int(i), f[0], f[2], f[3], f[4]);
        if (stopped == 0 && loadPicture(photo->image, f[1]) == PictureLoad::noMemory)
            ++noMemory;
        catalogue.push_back(std::move(photo));
        for (wxString& text : parser.photos[i].fields)
            wxString().swap(text);
    }
    reportUnloaded(noMemory, stopped, total);
    return true;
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

    PhotoList* list = buildContent();
    loadXML(_("photos.xml"));
    fillList(list);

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
    LoadProgress progress;
    const bool loaded = readCatalogue(path, catalogue, [&progress](size_t done, size_t total,
                                                                   const wxString& label) {
        return progress.step(done, total, label);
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
    if (index < 0 || static_cast<size_t>(index) >= catalogue.size())
        return;
    photoPanel->setPhoto(catalogue[index].get());
    // Browsing goes on to a neighbour, most often: have both ready.
    const size_t i = static_cast<size_t>(index);
    photoPanel->view->prepareAhead(i > 0 ? &catalogue[i - 1]->image : nullptr,
                                   i + 1 < catalogue.size() ? &catalogue[i + 1]->image : nullptr);
}
