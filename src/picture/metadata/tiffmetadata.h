#ifndef PHOTOVIEWER_PICTURE_TIFFMETADATA_H
#define PHOTOVIEWER_PICTURE_TIFFMETADATA_H

#include <vector>

// What a TIFF file's first directory says about showing its pixels.
struct TiffMetadata
{
    int orientation = 0;              // 1..8, 0 when absent or out of range
    bool premultipliedByDecoder = false;   // the RGBA reader gives colour x alpha
    std::vector<unsigned char> icc;   // tag 34675
};

// Read with libtiff (as the framework's decoder reads it) from the open
// file `fd`, without its warnings: the decoder has already given them.
TiffMetadata readTiffMetadata(int fd);

#endif
