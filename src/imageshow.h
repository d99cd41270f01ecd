#ifndef PHOTOVIEWER_IMAGESHOW_H
#define PHOTOVIEWER_IMAGESHOW_H

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

// Size at which a picture of size `picture` is shown in an area of size
// `area`: unchanged when it fits, otherwise reduced by the smaller of the
// two ratios (the result may have a zero side). The ratios are formed in
// extended precision and rounded to double, the products are truncated
// from extended precision: this is what decides the last pixel.
wxSize fitSize(const wxSize& area, const wxSize& picture);

// The picture area: shows one bitmap, fitted to the client area at the
// moment the picture is given, centred at every repaint.
class imageShow : public wxWindow
{
public:
    imageShow(wxWindow* parent, int id);
    ~imageShow() override;

    // Replaces the shown picture; `image` is only read. An empty picture, or
    // one that would shrink to nothing, leaves the view blank.
    void setImage(wxImage* image);

    // The bitmap being shown, or null when the view is blank.
    const wxBitmap* shownBitmap() const { return bitmap; }

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap* bitmap = nullptr;

    wxDECLARE_EVENT_TABLE();
};

#endif
