#ifndef PHOTOVIEWER_TESTS_SCALEDJPEG_H
#define PHOTOVIEWER_TESTS_SCALEDJPEG_H

// What a JPEG held at the screen's size is reduced from: libjpeg's decode
// at a smaller scale, made here without the load, for the tests to compare.

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/string.h>
#include <wx/wfstream.h>

#include "picture/formats/jpeg.h"
#include "picture/metadata/orientation.h"

// libjpeg's own decode of `name` at the smallest scale of at least
// `minWidth` x `minHeight`, through our reader in this process, turned by
// `orientation` as the finishing step turns it.
inline wxImage scaledDecode(const wxString& name, int minWidth, int minHeight, int orientation)
{
    wxImage image;
    image.SetOption(jpegMinimumWidthOption, minWidth);
    image.SetOption(jpegMinimumHeightOption, minHeight);
    JpegHandler reader;
    wxFFileInputStream in(name);
    EXPECT_TRUE(reader.LoadFile(&image, in, false)) << name;
    applyOrientation(image, orientation);
    return image;
}

#endif
