#ifndef PHOTOVIEWER_PHOTO_H
#define PHOTOVIEWER_PHOTO_H

#include <wx/panel.h>
#include <wx/textctrl.h>

#include "imageshow.h"
#include "load/photorecord.h"

// The detail panel: one record's picture above a row of four fields with
// its label, place, date and theme. The fields may be edited, but are
// never read back; the next record shown overwrites them.
class wxPhoto : public wxPanel
{
public:
    wxPhoto(wxWindow* parent, int id);

    // Shows `p`, which must outlive the panel's use of it.
    void setPhoto(Photo* p);
    // Lets go of the record shown and of everything made from its picture
    // or its neighbours': the fields are emptied and the view left blank,
    // as before the first record (the catalogue is about to be read again).
    void forgetPhoto();

    Photo* photo = nullptr;   // not owned; null until the first setPhoto
    wxTextCtrl* nomText;
    wxTextCtrl* lieuText;
    wxTextCtrl* dateText;
    wxTextCtrl* themeText;
    imageShow* view;

private:
    void setValues();
};

#endif
