#include "imageshow.h"

#include <wx/dcclient.h>

wxSize fitSize(const wxSize& area, const wxSize& picture)
{
    const int w = picture.x, h = picture.y;
    if (w <= 0 || h <= 0 || area.x <= 0 || area.y <= 0)
        return wxSize(0, 0);

    const double rx = static_cast<double>(static_cast<long double>(area.x) / w);
    const double ry = static_cast<double>(static_cast<long double>(area.y) / h);
    const double r = ry > rx ? rx : ry;
    if (r >= 1)
        return picture;   // never enlarged

    const int fittedH = static_cast<int>(static_cast<long double>(h) * r);
    const int fittedW = static_cast<int>(static_cast<long double>(w) * r);
    return wxSize(fittedW, fittedH);
}

wxBEGIN_EVENT_TABLE(imageShow, wxWindow)
    EVT_PAINT(imageShow::OnPaint)
wxEND_EVENT_TABLE()

imageShow::imageShow(wxWindow* parent, int id)
    : wxWindow(parent, id, wxPoint(0, 0), wxSize(300, 200),
               wxSUNKEN_BORDER | wxFULL_REPAINT_ON_RESIZE, wxPanelNameStr)
{
}

imageShow::~imageShow()
{
    delete bitmap;
}

void imageShow::setImage(wxImage* image)
{
    delete bitmap;
    bitmap = nullptr;

    // An invalid wxImage asserts on every size query, so test it first.
    if (image->IsOk()) {
        const wxSize fitted = fitSize(GetClientSize(), image->GetSize());
        if (fitted == image->GetSize())
            bitmap = new wxBitmap(*image);
        else if (fitted.x > 0 && fitted.y > 0)
            bitmap = new wxBitmap(image->Scale(fitted.x, fitted.y, wxIMAGE_QUALITY_HIGH));
    }
    Refresh(true, nullptr);
}

void imageShow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    if (!bitmap || !bitmap->IsOk())
        return;
    const wxSize area = dc.GetSize();
    const int x = (area.x - bitmap->GetWidth()) / 2;
    const int y = (area.y - bitmap->GetHeight()) / 2;
    dc.DrawBitmap(*bitmap, x, y, false);
}
