#ifndef PHOTOVIEWER_PHOTOLIST_H
#define PHOTOVIEWER_PHOTOLIST_H

#include <memory>
#include <vector>

#include <wx/listctrl.h>

#include "load/photorecord.h"

// The photo list: one label per row, scrolled vertically, several items
// selectable, in the catalogue's order. It asks the catalogue for the
// labels of the rows it draws instead of holding a copy of each, so that
// filling it, laying it out and moving its selection take the same time
// for twenty thousand photos as for twenty. A label cut by the list's
// width shows whole in a tooltip. Typing the start of a label selects the
// next photo whose label starts so, spaces and accented letters included.
class PhotoList : public wxListCtrl
{
public:
    // `photos` must outlive the list; it is read, never changed.
    PhotoList(wxWindow* parent, wxWindowID id, const std::vector<std::unique_ptr<Photo>>& photos);

    // Shows every photo of the catalogue; call once it is loaded.
    void showCatalogue();

    // Whether the row's label is wider than the room the list gives it.
    bool isCut(long item) const;

    // The window that draws the rows and receives the mouse over them.
    wxWindow* rows() const { return rowsWindow; }

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    void OnSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    // Puts the label under `where` (the rows' coordinates) in the tooltip if it is cut.
    void tipFor(const wxPoint& where);

    const std::vector<std::unique_ptr<Photo>>& photos;
    wxWindow* rowsWindow;
    long tipItem = -1;   // the row whose label the tooltip holds
    // Type-ahead: the start of a label being typed, and when its last key came.
    wxString typed;
    wxLongLong typedAt;
};

#endif
