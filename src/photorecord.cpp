#include "photorecord.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/translation.h>
#include <wx/wfstream.h>

Photo::Photo(int id, const wxString& nom, const wxString& img, const wxString& lieu,
             const wxString& date, const wxString& theme)
    : id(id), nom(nom), lieu(lieu), date(date), theme(theme)
{
    loadPicture(image, img);
}

void loadPicture(wxImage& image, const wxString& path)
{
    // wxFileExists is false for directories, FIFOs and devices too, so the
    // decoder is never handed something that would block or is not a file.
    if (!wxFileExists(path)) {
        wxLogError(_("Can't load image from file '%s': file does not exist."), path);
        return;
    }

    // The file is opened once; each handler probes its start and rewinds.
    // The buffer spares the decoders' many small reads a system call each.
    wxFileInputStream file(path);   // logs "can't open file" itself
    if (file.IsOk()) {
        wxBufferedInputStream stream(file, 64 * 1024);
        // The first handler that claims the content decides, even if its
        // decoding then fails: wxImage::LoadFile with wxBITMAP_TYPE_ANY
        // would go on to try the other handlers.
        for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst();
             node; node = node->GetNext()) {
            auto* handler = static_cast<wxImageHandler*>(node->GetData());
            if (handler->CanRead(stream)) {
                image.LoadFile(stream, handler->GetType(), -1);
                return;
            }
        }
    }
    wxLogWarning(_("No handler found for image type."));
}
