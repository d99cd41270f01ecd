#include "load/loadpicture.h"

#include <algorithm>
#include <cstdint>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "catalogue/path.h"
#include "load/decodeclient.h"
#include "picture/size/libraryneed.h"
#include "picture/size/sized.h"

DecodeNeed decodeNeed(wxImageHandler* handler, PictureFile& picture, uint64_t length)
{
    if (!handler)
        return DecodeNeed();
    if (auto* sized = dynamic_cast<SizedImageHandler*>(handler))
        return sized->readNeed(picture, length);
    const wxBitmapType type = handler->GetType();
    DecodeNeed need;
    if (libraryNeed(type, picture, length, need))
        return need;
    // Every handler registered sizes its own pictures or is asked above; a
    // handler added without either is granted only what a failed decode of
    // the file takes, so that the gap shows in the tests rather than in
    // a check that guesses.
    need.bytes = length;
    return need;
}

PictureLoad loadPicture(wxImage& image, const wxString& img, wxString* found)
{
    return loadPicture(image, img, foreignFoldersOf({img}), found);
}

PictureLoad loadPicture(wxImage& image, const wxString& img, const ForeignFolders& foreign,
                        wxString* found, PictureHold* hold)
{
    LoadContext context;
    return loadPicture(image, img, foreign, context, found, hold);
}

PictureLoad loadPicture(wxImage& image, const wxString& img, const ForeignFolders& foreign,
                        LoadContext& context, wxString* found, PictureHold* hold)
{
    const wxString path = resolvePicturePath(img, wxString(), foreign);   // as its catalogue meant it
    // wxFileExists is false for directories, FIFOs and devices too, so the
    // decoder is never handed something that would block or is not a file.
    if (!wxFileExists(path)) {
        context.report(wxLOG_Error,
                       wxString::Format(_("Can't load image from file '%s': file does not exist."), path));
        return PictureLoad::failed;
    }
    if (found)
        *found = path;

    // Opened as wxFileInputStream opens it, with its report when it cannot.
    wxFile file;
    {
        const LoadContext::ThreadTarget reports(context);
        file.Open(path);
    }
    if (file.IsOpened()) {
        const FileDecode decoded = decodePictureFile(image, file, path, context, -1, hold ? hold->within : HoldBox());
        const wxSize full(int(decoded.full.width), int(decoded.full.height));
        if (hold && decoded.outcome == PictureLoad::decoded && !holdWithin(image, *hold, full))
            return PictureLoad::noMemory;
        return decoded.outcome;
    }
    context.report(wxLOG_Warning, _("No handler found for image type."));
    return PictureLoad::failed;
}
