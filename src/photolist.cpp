#include "photolist.h"

#include <wx/dcclient.h>
#include <wx/time.h>
#include <wx/utils.h>

namespace {

// A catalogue's labels may be a megabyte long; the list, which measures
// what it draws, shows their start.
constexpr size_t shownLength = 200;

// The generic list draws a row's text from one pixel into its column and
// clips it eight pixels short of the column's width.
constexpr int textMargin = 8;

// A key typed longer than this after the one before starts a new label.
constexpr long typeAheadPause = 1000;   // milliseconds

}

PhotoList::PhotoList(wxWindow* parent, wxWindowID id,
                     const std::vector<std::unique_ptr<Photo>>& photos)
    // The icon view of this platform's list lays its items out in columns
    // as tall as the control, draws and measures every label at every
    // repaint and scrolls sideways; the report view without a header, with
    // its one column as wide as the list, is the list of one label per row
    // that scrolls vertically and draws only the rows in sight.
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_NO_HEADER | wxLC_VIRTUAL, wxDefaultValidator,
                 wxListCtrlNameStr),
      photos(photos),
      // The generic list's only child when it has no header.
      rowsWindow(GetChildren().empty() ? static_cast<wxWindow*>(this) : GetChildren().front())
{
    InsertColumn(0, wxEmptyString);
    Bind(wxEVT_SIZE, &PhotoList::OnSize, this);
    rows()->Bind(wxEVT_MOTION, &PhotoList::OnMotion, this);
    rows()->Bind(wxEVT_LEAVE_WINDOW, &PhotoList::OnLeave, this);
    rows()->Bind(wxEVT_MOUSEWHEEL, &PhotoList::OnWheel, this);
    // The rows window hands its keys to the list first. Its own type-ahead
    // knows only ASCII letters and digits and takes a space for a command
    // (it toggles the selection): "Photo 00150" would end at "Photo 00001".
    Bind(wxEVT_CHAR, &PhotoList::OnChar, this);
}

void PhotoList::OnChar(wxKeyEvent& event)
{
    const wxChar key = event.GetUnicodeKey();
    const wxLongLong now = wxGetLocalTimeMillis();
    if (!typed.empty() && now - typedAt > typeAheadPause)
        typed.clear();
    const bool typing = key != WXK_NONE && key >= 32 && key != 127 && !event.HasModifiers() &&
                        (key != ' ' || !typed.empty()) && !photos.empty();
    if (!typing) {
        event.Skip();
        return;
    }
    typedAt = now;
    const long count = static_cast<long>(photos.size());
    const long current = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    // The same letter again goes on to the next label that starts with it;
    // a longer start may be the current label's own.
    const bool again = typed.length() == 1 && typed[0] == key;
    const wxString wanted = (again ? wxString(key) : typed + key).Lower();
    long found = -1;
    const long first = current < 0 ? 0 : wanted.length() == 1 ? 1 : 0;
    for (long step = first; step < first + count && found < 0; ++step) {
        const long item = ((current < 0 ? 0 : current) + step) % count;
        if (photos[static_cast<size_t>(item)]->getLabel().Lower().StartsWith(wanted))
            found = item;
    }
    if (found < 0)
        return;   // the start typed so far stays
    typed = again ? typed : typed + key;
    for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
         item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (item != found)
            SetItemState(item, 0, wxLIST_STATE_SELECTED);
    SetItemState(found, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                 wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    EnsureVisible(found);
}

void PhotoList::showCatalogue()
{
    SetItemCount(static_cast<long>(photos.size()));
}

wxString PhotoList::OnGetItemText(long item, long) const
{
    if (item < 0 || static_cast<size_t>(item) >= photos.size())
        return wxString();
    const wxString& label = photos[item]->getLabel();
    return label.length() <= shownLength ? label : label.Left(shownLength) + L"…";
}

bool PhotoList::isCut(long item) const
{
    if (item < 0 || item >= GetItemCount())
        return false;
    wxClientDC dc(rows());
    dc.SetFont(rows()->GetFont());
    return dc.GetTextExtent(OnGetItemText(item, 0)).x > GetColumnWidth(0) - textMargin;
}

void PhotoList::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The one column fills the room beside the vertical scroll bar, so that
    // nothing scrolls sideways. The client size is known only once the
    // framework has handled the size change.
    CallAfter([this] {
        const int width = rows()->GetClientSize().x;
        if (width > 0 && width != GetColumnWidth(0))
            SetColumnWidth(0, width);
    });
}

void PhotoList::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    tipFor(event.GetPosition());
}

void PhotoList::OnWheel(wxMouseEvent& event)
{
    event.Skip();
    // The rows move under a pointer at rest: the tooltip follows the row
    // that is under it once the list has scrolled.
    CallAfter([this] { tipFor(rows()->ScreenToClient(wxGetMousePosition())); });
}

void PhotoList::tipFor(const wxPoint& where)
{
    int flags = 0;
    const long item = HitTest(where, flags);
    const long shown = item != wxNOT_FOUND && isCut(item) ? item : -1;
    if (shown == tipItem)
        return;
    tipItem = shown;
    if (shown < 0)
        rows()->UnsetToolTip();
    else
        rows()->SetToolTip(OnGetItemText(shown, 0));
}

void PhotoList::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    tipItem = -1;
    rows()->UnsetToolTip();
}
