#include "picture/handlers.h"

#include <wx/image.h>
#include <wx/utils.h>

#include "picture/gif.h"
#include "picture/guards.h"
#include "picture/jxl.h"
#include "picture/raw.h"
#include "picture/warnings.h"

namespace {

// Puts `handler` in the handler order (where the first handler that claims
// a file decides) just before the handler of type `before`, or last when
// there is none.
void insertHandlerBefore(wxImageHandler* handler, wxBitmapType before)
{
    wxList& handlers = wxImage::GetHandlers();
    for (wxList::compatibility_iterator node = handlers.GetFirst(); node; node = node->GetNext()) {
        if (static_cast<wxImageHandler*>(node->GetData())->GetType() == before) {
            handlers.Insert(node, handler);
            return;
        }
    }
    handlers.Append(handler);
}

}  // namespace

void registerImageHandlers()
{
    wxInitAllImageHandlers();
    replaceGifHandler();        // the framework's GIF reader is not safe on damaged data
    guardFrameworkDecoders();   // nor are some of its other readers
    installBenignWarningFilter();
    // Many camera raws are TIFF files: their reader asks first, and takes
    // only what holds a camera's raw data.
    insertHandlerBefore(new RawHandler, wxBITMAP_TYPE_TIFF);
    insertHandlerBefore(new JxlHandler, wxBITMAP_TYPE_INVALID);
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
