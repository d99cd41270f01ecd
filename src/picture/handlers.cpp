#include "picture/handlers.h"

#include <wx/image.h>
#include <wx/utils.h>

#include "picture/formats/ani.h"
#include "picture/formats/avif.h"
#include "picture/formats/bmp.h"
#include "picture/formats/gif.h"
#include "picture/formats/heif.h"
#include "picture/formats/ico.h"
#include "picture/formats/jpeg.h"
#include "picture/formats/jxl.h"
#include "picture/formats/pcx.h"
#include "picture/formats/pnm.h"
#include "picture/formats/raw.h"
#include "picture/formats/tga.h"
#include "picture/warnings.h"
#include "picture/formats/webp.h"
#include "picture/formats/xpm.h"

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
    replaceJpegHandler();       // the framework's clears each picture before decoding it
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
