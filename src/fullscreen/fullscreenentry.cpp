#include "fullscreen/fullscreenentry.h"

#include "zoom/fullsizepicture.h"


FullScreenEntry::FullScreenEntry(wxFrame* frame, wxListCtrl* list, wxPhoto* panel,
                                 const Catalogue& photos)
    : frame(frame), list(list), panel(panel), photos(photos)
{
    // Before the list or the fields see them; every other key goes on.
    frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F11 && !event.HasAnyModifiers()) {
            open(defaults);
        } else if (event.GetKeyCode() == WXK_F5 && !event.HasAnyModifiers()) {
            FullScreenOptions options = defaults;
            options.slideshow = true;
            open(options);
        } else {
            event.Skip();
        }
    });

    imageShow* view = panel->view;
    view->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        event.Skip();
        open(defaults);
    });
    // A middle click looks at the picture's own pixels at the point clicked.
    view->Bind(wxEVT_MIDDLE_DOWN, [this, view](wxMouseEvent& event) {
        event.Skip();
        const Photo* photo = this->panel->photo;
        if (!photo || !view->shownBitmap())
            return;
        FullScreenOptions options = defaults;
        options.actualAt = pictureAt(view->GetClientSize(), view->shownSize(),
                                     ownSize(*photo), event.GetPosition());
        open(options);
    });
}

bool FullScreenEntry::choose(int chosen)
{
    if (chosen != ID_FULL_SCREEN && chosen != ID_SLIDESHOW)
        return false;
    FullScreenOptions options = defaults;
    options.slideshow = chosen == ID_SLIDESHOW;
    open(options);
    return true;
}

std::unique_ptr<wxMenu> FullScreenEntry::pictureMenu()
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(ID_FULL_SCREEN, L"Plein écran\tF11");
    menu->Append(ID_SLIDESHOW, L"Diaporama\tF5");
    return menu;
}

void FullScreenEntry::open(const FullScreenOptions& options)
{
    if (shown || photos.empty())
        return;
    // The photo the panel shows; the first one before any is shown.
    size_t start = 0;
    for (size_t i = 0; i < photos.size(); ++i)
        if (photos[i].get() == panel->photo)
            start = i;
    FullScreenOptions opened = options;
    // The window's neighbours made ready from the old pixels are not shown again.
    opened.turned = [this] { panel->view->dropPrepared(); };
    shown = new FullScreen(frame, photos, start, opened, [this](size_t index) { back(index); });
}

void FullScreenEntry::back(size_t index)
{
    shown = nullptr;
    // The list's own selection, so that the panel follows as for a click.
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    const long item = static_cast<long>(index);
    list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(item);
    frame->Raise();
    list->SetFocus();
}
