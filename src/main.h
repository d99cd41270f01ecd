#ifndef PHOTOVIEWER_MAIN_H
#define PHOTOVIEWER_MAIN_H

#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include "loadprogress.h"
#include "photo.h"
#include "photolist.h"
#include "photorecord.h"

enum
{
    ID_QUIT = 1,
    ID_PHOTO_LIST = 5015
};

// The photos of the catalogue in document order: index = list item = id.
using Catalogue = std::vector<std::unique_ptr<Photo>>;

// Deeper catalogues are refused as unreadable; real ones nest three levels.
constexpr int maxCatalogueDepth = 10000;

// Reads the catalogue document at `path` and appends one record per photo
// element to `catalogue`. Returns false when the file cannot be read or is
// not well-formed XML; a document with another root gives no record and
// still returns true.
// `observer`, when given, hears of each photo before its picture is decoded:
// how many came before it, how many there are, and its label; when it
// answers false the load stops there, and that photo and those after it are
// listed without their pictures.
// A picture that would not fit in the memory left is not decoded either.
// Once the load ends, the log tells in one error each how many photos have
// no picture for lack of memory and how many because the load was stopped.
using LoadObserver = std::function<bool(size_t done, size_t total, const wxString& label)>;
bool readCatalogue(const wxString& path, Catalogue& catalogue, const LoadObserver& observer = {});

// The texts of each photo element, as readCatalogue gives them to its
// records (nom, img, lieu, date, theme, carried over in the same way),
// without decoding any picture. Fails as readCatalogue does.
struct PhotoTexts
{
    // cppcheck-suppress unusedStructMember ; read by the catalogue maker
    wxString fields[5];
};
bool readCatalogueTexts(const wxString& path, std::vector<PhotoTexts>& photos);

class MyApp : public wxApp
{
public:
    bool OnInit() override;
};

// The main window: the photo list beside the detail panel.
class MyFrame : public wxFrame
{
public:
    MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size,
            long style = wxDEFAULT_FRAME_STYLE);

    // Loads the catalogue, telling the user in a message box when it cannot.
    void loadXML(wxString path);

    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnSelect(wxListEvent& event);

    wxPhoto* photoPanel;
    Catalogue catalogue;

private:
    PhotoList* buildContent();
    void fillList(PhotoList* list);

    wxDECLARE_EVENT_TABLE();
};

#endif
