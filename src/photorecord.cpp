#include "photorecord.h"

#include <new>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/translation.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

Photo::Photo(int id, const wxString& nom, const wxString& img, const wxString& lieu,
             const wxString& date, const wxString& theme)
    : id(id), nom(nom), lieu(lieu), date(date), theme(theme)
{
    loadPicture(image, img);
}

void registerImageHandlers()
{
    wxInitAllImageHandlers();
    // The framework's IFF reader sizes its buffers in int: a forged header
    // makes it throw or write far past a buffer of a few bytes. IFF is not
    // one of the catalogue's formats.
    if (wxImageHandler* iff = wxImage::FindHandler(wxBITMAP_TYPE_IFF))
        wxImage::RemoveHandler(iff->GetName());

    // libjpeg sizes a progressive picture's coefficient store from its
    // header alone and clears it before reading any data: a 3 KB file that
    // claims 62571 x 45761 pixels would take 17 GB. JPEGMEM bounds that
    // store (unless the user set it); 1 GB holds a progressive photo of
    // over 150 million pixels.
    if (!wxGetEnv("JPEGMEM", nullptr))
        wxSetEnv("JPEGMEM", "1024M");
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
                try {
                    image.LoadFile(stream, handler->GetType(), -1);
                } catch (const std::bad_alloc&) {   // a decoder's new[] for a forged size
                    image.Destroy();
                    wxLogError(_("Not enough memory to read the picture '%s'."), path);
                }
                return;
            }
        }
    }
    wxLogWarning(_("No handler found for image type."));
}
