/*
 * Builds a photo's record, its picture either decoded during construction or left for the caller.
 */
#include "load/photorecord.h"

#include "load/loadpicture.h"

Photo::Photo(int id, const wxString& nom, const wxString& img, const wxString& lieu,
             const wxString& date, const wxString& theme)
    : id(id), nom(nom), lieu(lieu), date(date), theme(theme), img(img)
{
    loadPicture(image, img, &path);
}

// `img` and `path` start empty too; readCatalogue sets them after construction.
Photo::Photo(int id, const wxString& nom, const wxString& lieu, const wxString& date,
             const wxString& theme)
    : id(id), nom(nom), lieu(lieu), date(date), theme(theme)
{
}

