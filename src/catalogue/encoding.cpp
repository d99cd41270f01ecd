/*
 * Builds expat's table of characters by running each byte value alone through a framework
 * converter.
 */
#include "catalogue/encoding.h"

#include <wx/strconv.h>
#include <wx/string.h>

int XMLCALL readUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    wxCSConv conv(wxString::FromUTF8(name));
    char mb[2] = {0, 0};
    wchar_t wc[10] = {0};
    info->map[0] = 0;
    for (int i = 1; i < 256; ++i) {
        mb[0] = char(i);
        // A byte that does not convert alone gets -1, which expat treats as invalid.
        info->map[i] = conv.MB2WC(wc, mb, 2) == wxCONV_FAILED ? -1 : int(wc[0]);
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}
