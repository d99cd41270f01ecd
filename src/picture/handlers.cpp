#include "picture/handlers.h"

#include <wx/image.h>
#include <wx/utils.h>

#include "picture/warnings.h"

void registerImageHandlers()
{
    // The framework's handlers go too, even those of the table's formats:
    // the first handler that claims a file decides, so the order must be
    // the table's alone.
    wxImage::CleanUpHandlers();
    for (const PictureFormat& format : pictureFormats())
        wxImage::AddHandler(format.handler());
    installBenignWarningFilter();

    // libjpeg sizes a progressive picture's coefficient store from its
    // header alone and clears it before reading any data: a 3 KB file that
    // claims 62571 x 45761 pixels would take 17 GB. JPEGMEM bounds that
    // store (unless the user set it); 1 GB holds a progressive photo of
    // over 150 million pixels.
    if (!wxGetEnv("JPEGMEM", nullptr))
        wxSetEnv("JPEGMEM", "1024M");
}
