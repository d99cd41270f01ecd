/*
 * Builds the detail panel and moves one record's texts and picture into it. setPhoto stores the
 * pointer before setValues reads through it, so the record must not be null; forgetPhoto drops the
 * pointer and blanks the same four fields.
 */
#include "photo.h"

#include <wx/sizer.h>

wxPhoto::wxPhoto(wxWindow* parent, int id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN, wxPanelNameStr)
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    view = new imageShow(this, wxID_ANY);
    // Proportion 1 here, against 0 for the row of fields, gives the picture whatever height the
    // fields leave over.
    mainSizer->Add(view, 1, wxEXPAND, 0);

    auto* fields = new wxBoxSizer(wxHORIZONTAL);
    auto makeField = [this, fields]() {
        auto* text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, wxTextCtrlNameStr);
        fields->Add(text, 1, wxEXPAND, 0);
        return text;
    };
    nomText = makeField();
    lieuText = makeField();
    dateText = makeField();
    themeText = makeField();
    mainSizer->Add(fields, 0, wxEXPAND, 0);

    SetSizer(mainSizer);
}

void wxPhoto::setPhoto(Photo* p)
{
    photo = p;
    setValues();
}

void wxPhoto::setValues()
{
    nomText->SetValue(photo->nom);
    lieuText->SetValue(photo->lieu);
    dateText->SetValue(photo->date);
    themeText->SetValue(photo->theme);
    view->setImage(&photo->image, photo);
}

void wxPhoto::forgetPhoto()
{
    photo = nullptr;
    for (wxTextCtrl* field : {nomText, lieuText, dateText, themeText})
        field->SetValue(wxEmptyString);
    view->forgetPictures();
}
