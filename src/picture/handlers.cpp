#include "picture/handlers.h"

#include <wx/image.h>
#include <wx/utils.h>

#include "picture/gif.h"
#include "picture/guards.h"
#include "picture/heif.h"
#include "picture/warnings.h"
#include "picture/webp.h"

void registerImageHandlers()
{
    wxInitAllImageHandlers();
    replaceGifHandler();        // the framework's GIF reader is not safe on damaged data
    guardFrameworkDecoders();   // nor are some of its other readers
    installBenignWarningFilter();
    // Formats the framework does not read, each known by its own header.
    insertHeifHandler();
    insertWebpHandler();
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

void insertImageHandler(wxImageHandler* handler)
{
    if (wxImage::FindHandler(handler->GetType())) {
        delete handler;
        return;
    }
    wxList& handlers = wxImage::GetHandlers();
    for (wxList::compatibility_iterator node = handlers.GetFirst(); node; node = node->GetNext()) {
        if (static_cast<wxImageHandler*>(node->GetData())->GetType() != wxBITMAP_TYPE_GIF)
            continue;
        if (node->GetNext())
            handlers.Insert(node->GetNext(), handler);
        else
            handlers.Append(handler);
        return;
    }
    handlers.Append(handler);
}
