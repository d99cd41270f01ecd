#include "viewtools.h"

#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "phototools.h"

ViewTools::ViewTools(wxFrame* frame, wxPhoto* panel, FullScreenEntry& fullScreen)
    : frame(frame), panel(panel), fullScreen(fullScreen)
{
    frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const PhotoTool tool = toolForKey(event.GetKeyCode(), event.GetModifiers());
        // Ctrl-C in a text field copies its text, as everywhere.
        if (tool == PhotoTool::none ||
            (tool == PhotoTool::copyPicture &&
             dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()) != nullptr)) {
            event.Skip();
            return;
        }
        use(tool);
    });

    imageShow* view = panel->view;
    view->Bind(wxEVT_CONTEXT_MENU, [this, view](wxContextMenuEvent&) {
        const std::unique_ptr<wxMenu> menu = contextMenu();
        // A photo without a picture or a file has nothing to copy.
        const Photo* photo = this->panel->photo;
        menu->Enable(ID_COPY_PICTURE, photo && photo->image.IsOk());
        menu->Enable(ID_COPY_PATH, photo && !photo->path.empty());
        const int chosen = view->GetPopupMenuSelectionFromUser(*menu);
        if (this->fullScreen.choose(chosen))
            return;
        if (chosen == ID_COPY_PICTURE)
            use(PhotoTool::copyPicture);
        else if (chosen == ID_COPY_PATH)
            use(PhotoTool::copyPath);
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
    return menu;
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
            view->setImage(&photo->image);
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
