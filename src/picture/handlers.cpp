#include "picture/handlers.h"

#include <wx/image.h>
#include <wx/utils.h>

#include "picture/ani.h"
#include "picture/avif.h"
#include "picture/bmp.h"
#include "picture/gif.h"
#include "picture/heif.h"
#include "picture/ico.h"
#include "picture/jxl.h"
#include "picture/pcx.h"
#include "picture/pnm.h"
#include "picture/raw.h"
#include "picture/tga.h"
#include "picture/warnings.h"
#include "picture/webp.h"
#include "picture/xpm.h"

void registerImageHandlers()
{
    wxInitAllImageHandlers();
    replaceGifHandler();        // the framework's GIF reader is not safe on damaged data
    replaceBmpHandler();        // nor are its readers of the other old formats:
    replaceIconHandlers();
    replaceAniHandler();
    replacePnmHandler();        // ours read them through one bounded reader
    replaceTgaHandler();
    replacePcxHandler();
    replaceXpmHandler();
    installBenignWarningFilter();
    // Formats the framework does not read, each known by its own header.
    insertHeifHandler();
    insertAvifHandler();        // AVIF through dav1d: before the HEIF reader
    insertWebpHandler();
    // Many camera raws are TIFF files: the TIFF reader leaves them to the
    // raw reader, which comes after the framework's own.
    yieldCameraRawsFromTiff();
    wxImage::GetHandlers().Append(new RawHandler);
    wxImage::GetHandlers().Append(new JxlHandler);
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

void replaceImageHandler(wxImageHandler* replacement)
{
    wxList& handlers = wxImage::GetHandlers();
    for (wxList::compatibility_iterator node = handlers.GetFirst(); node; node = node->GetNext()) {
        auto* old = static_cast<wxImageHandler*>(node->GetData());
        if (old->GetType() != replacement->GetType())
            continue;
        handlers.Insert(node, replacement);
        handlers.DeleteObject(old);
        delete old;
        return;
    }
    delete replacement;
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
