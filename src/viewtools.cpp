#include "viewtools.h"

#include <wx/msgdlg.h>

#include "catalogue/path.h"
#include "findwindow.h"
#include "keyswindow.h"

ViewTools::ViewTools(wxFrame* frame, wxListCtrl* list, wxPhoto* panel, const Catalogue& photos,
                     FullScreenEntry& fullScreen)
    : opener(desktopFolderOpener()), frame(frame), list(list), panel(panel), photos(photos),
      fullScreen(fullScreen)
{
    // Before the list or the fields see them; every other key goes on.
    frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        const int modifiers = event.GetModifiers();
        if ((key == 'F' || key == 'f') && modifiers == wxMOD_CONTROL)
            openFind();
        else if (key == WXK_F1 && modifiers == wxMOD_SHIFT)
            openKeys();
        else
            event.Skip();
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
        const std::unique_ptr<wxMenu> menu = viewMenu();
        choose(view->GetPopupMenuSelectionFromUser(*menu));
    });
}

std::unique_ptr<wxMenu> ViewTools::viewMenu()
{
    std::unique_ptr<wxMenu> menu = FullScreenEntry::pictureMenu();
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
    if (chosen == ID_SHOW_IN_FOLDER)
        showFolder();
    else if (chosen == ID_FIND)
        openFind();
    else if (chosen == ID_KEYS)
        openKeys();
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
    const wxString path = resolvePicturePath(photos[static_cast<size_t>(index)]->img);
    const FolderShown shown = showInFolder(path, *opener);
    const wxString message = folderShownMessage(shown, path);
    if (!message.empty())
        wxMessageBox(message, wxString(L"Afficher dans le dossier"), wxOK | wxICON_INFORMATION, frame);
}
