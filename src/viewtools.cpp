#include "viewtools.h"

#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "catalogue/path.h"
#include "findwindow.h"
#include "keyswindow.h"
#include "actions/phototools.h"

ViewTools::ViewTools(wxFrame* frame, wxListCtrl* list, wxPhoto* panel, const Catalogue& photos,
                     FullScreenEntry& fullScreen)
    : opener(desktopFolderOpener()), frame(frame), list(list), panel(panel), photos(photos),
      fullScreen(fullScreen)
{
    // Before the list or the fields see them; every other key goes on.
    frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        const int modifiers = event.GetModifiers();
        if ((key == 'F' || key == 'f') && modifiers == wxMOD_CONTROL) {
            openFind();
            return;
        }
        if (key == WXK_F1 && modifiers == wxMOD_SHIFT) {
            openKeys();
            return;
        }
        const PhotoTool tool = toolForKey(key, modifiers);
        // Ctrl-C in a text field copies its text, as everywhere.
        if (tool == PhotoTool::none ||
            (tool == PhotoTool::copyPicture &&
             dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()) != nullptr)) {
            event.Skip();
            return;
        }
        use(tool);
    });

    // "?" is known only as the character typed, which goes to the window
    // with the keyboard: the list and the picture ask for the keys with it,
    // before the list's type-ahead; in a text field it types itself.
    auto question = [this](wxKeyEvent& event) {
        if (event.GetUnicodeKey() == '?' && (event.GetModifiers() & ~wxMOD_SHIFT) == 0)
            openKeys();
        else
            event.Skip();
    };
    list->Bind(wxEVT_CHAR, question);
    panel->view->Bind(wxEVT_CHAR, question);

    imageShow* view = panel->view;
    view->Bind(wxEVT_CONTEXT_MENU, [this, view](wxContextMenuEvent&) {
        const std::unique_ptr<wxMenu> menu = contextMenu();
        // A photo without a picture or a file has nothing to copy.
        const Photo* photo = this->panel->photo;
        menu->Enable(ID_COPY_PICTURE, photo && photo->image.IsOk());
        menu->Enable(ID_COPY_PATH, photo && !photo->path.empty());
        choose(view->GetPopupMenuSelectionFromUser(*menu));
    });

    view->onZoom = [this](const wxString& text) {
        if (this->frame->GetStatusBar() && this->frame->GetStatusBar()->GetFieldsCount() > 1)
            this->frame->SetStatusText(text, 1);
    };
}

std::unique_ptr<wxMenu> ViewTools::contextMenu()
{
    std::unique_ptr<wxMenu> menu = FullScreenEntry::pictureMenu();
    menu->AppendSeparator();
    menu->Append(ID_COPY_PICTURE, L"Copier l'image\tCtrl-C");
    menu->Append(ID_COPY_PATH, L"Copier le chemin du fichier\tCtrl-Shift-C");
    menu->AppendSeparator();
    menu->Append(ID_SHOW_IN_FOLDER, wxString(L"Afficher dans le dossier"));
    menu->Append(ID_FIND, wxString(L"Rechercher…\tCtrl-F"));
    menu->Append(ID_KEYS, wxString(L"Raccourcis clavier\tShift-F1"));
    return menu;
}

void ViewTools::choose(int chosen)
{
    if (fullScreen.choose(chosen))
        return;
    if (chosen == ID_COPY_PICTURE)
        use(PhotoTool::copyPicture);
    else if (chosen == ID_COPY_PATH)
        use(PhotoTool::copyPath);
    else if (chosen == ID_SHOW_IN_FOLDER)
        showFolder();
    else if (chosen == ID_FIND)
        openFind();
    else if (chosen == ID_KEYS)
        openKeys();
}

bool ViewTools::use(PhotoTool tool)
{
    Photo* photo = panel->photo;
    if (!photo)
        return false;
    imageShow* view = panel->view;
    switch (tool) {
    case PhotoTool::zoomIn:
    case PhotoTool::zoomOut:
        view->zoomStep(tool == PhotoTool::zoomIn ? 1 : -1);
        return true;
    case PhotoTool::zoomFit:
        view->zoomToFit();
        return true;
    case PhotoTool::turnClockwise:
    case PhotoTool::turnCounterClockwise:
        // Fitted afresh; the fields keep what they show. What was made
        // ready from the old pixels goes: the turned ones may lie where the
        // old ones did, and a bitmap knows its pixels by that place.
        if (turnPicture(*photo, tool == PhotoTool::turnClockwise)) {
            view->dropPrepared();
            view->setImage(&photo->image, photo);
        }
        return true;
    case PhotoTool::copyPicture:
        copyPicture(*photo);
        return true;
    case PhotoTool::copyPath:
        copyPicturePath(*photo);
        return true;
    case PhotoTool::none:
        break;
    }
    return false;
}

long ViewTools::shownIndex() const
{
    const Photo* photo = panel->photo;
    if (!photo || photo->id < 0 || static_cast<size_t>(photo->id) >= photos.size() ||
        photos[static_cast<size_t>(photo->id)].get() != photo)
        return -1;
    return photo->id;
}

void ViewTools::select(long index)
{
    if (index < 0 || index >= list->GetItemCount())
        return;
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (i != index)
            list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    // Selected again even when it is, so that the panel shows it.
    if (list->GetItemState(index, wxLIST_STATE_SELECTED) != 0)
        list->SetItemState(index, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(index);
}

void ViewTools::openFind()
{
    FindWindow::open(
        frame, photos, [this] { return shownIndex(); }, [this](long index) { select(index); });
}

void ViewTools::openKeys()
{
    KeysWindow::open(frame);
}

FindWindow* ViewTools::findWindow() const
{
    return dynamic_cast<FindWindow*>(wxWindow::FindWindowByName("find", frame));
}

void ViewTools::catalogueChanged()
{
    if (FindWindow* find = findWindow())
        find->catalogueChanged();
}

void ViewTools::showFolder()
{
    const long index = shownIndex();
    if (index < 0)
        return;
    // The file the load found (in the catalogue's foreign folder, it may
    // be); else where the catalogue's text leads now.
    const Photo& photo = *photos[static_cast<size_t>(index)];
    const wxString path = !photo.path.empty() ? photo.path : resolvePicturePath(photo.img);
    const FolderShown shown = showInFolder(path, *opener);
    const wxString message = folderShownMessage(shown, path);
    if (!message.empty())
        wxMessageBox(message, wxString(L"Afficher dans le dossier"), wxOK | wxICON_INFORMATION, frame);
}
