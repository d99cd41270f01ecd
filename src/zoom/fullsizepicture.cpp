/*
 * Picks the pixels a zoomed photo is drawn from: the picture held in memory, or the file decoded
 * again once the zoom outgrows that picture. The decoded pixels, or the failure to get them, are
 * remembered for one photo until forget(), so that repeated draws do not read the file again.
 */
#include "zoom/fullsizepicture.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include "load/loadpicture.h"
#include "picture/metadata/orientation.h"

const wchar_t* const fullSizeLostNote = L"Fichier absent ou modifié : photo à la taille de l'écran";

wxSize ownSize(const Photo& photo)
{
    if (photo.fullSize != wxSize())
        return photo.fullSize;
    return photo.image.IsOk() ? photo.image.GetSize() : wxSize();
}

const wxImage& FullSizePicture::pixels(const Photo& photo, const wxSize& zoomed, wxString* note)
{
    if (photo.fullSize == wxSize() || !photo.image.IsOk() ||
        (zoomed.x <= photo.image.GetWidth() && zoomed.y <= photo.image.GetHeight()))
        return photo.image;
    if (of != &photo) {
        forget();
        of = &photo;
        // The file as the load found it; its reports are the note's.
        const wxLogNull quiet;
        lost = photo.path.empty() || !wxFileExists(photo.path) ||
               wxFileModificationTime(photo.path) != photo.fileTime ||
               loadPicture(full, photo.path) != PictureLoad::decoded;
        // The turns are replayed before the size is compared, since a quarter turn swaps width and
        // height and fullSize is held against the turned picture.
        for (int turn = 0; !lost && turn < photo.turns; ++turn)
            applyOrientation(full, 6);
        if (!lost && full.GetSize() != photo.fullSize)
            lost = true;   // another picture under the same name and time
        if (lost)
            full.Destroy();
    }
    if (lost) {
        if (note)
            *note = fullSizeLostNote;
        return photo.image;
    }
    return full;
}

void FullSizePicture::forget()
{
    of = nullptr;
    full.Destroy();
    lost = false;
}
