#ifndef PHOTOVIEWER_PICTURE_HEIFTURN_H
#define PHOTOVIEWER_PICTURE_HEIFTURN_H

#include <cstdint>

#include "picture/metadata/metadata.h"

// The turn a HEIF container gives its primary image: its rotation (irot,
// quarter turns anticlockwise) then its mirror (imir: 0 exchanges top and
// bottom, 1 left and right; -1 none), as its item properties list them.
struct HeifTurn
{
    int quarters = 0;
    int mirror = -1;
    bool cropped = false;   // a clean aperture (clap) comes first
};

// Read from the meta box of the file of `length` bytes, through `file`;
// no turn when the boxes are damaged or say none.
HeifTurn heifPrimaryTurn(const ByteSource& file, std::uint64_t length);

#endif
