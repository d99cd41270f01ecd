#ifndef PHOTOVIEWER_PICTURE_PHOTODATE_H
#define PHOTOVIEWER_PICTURE_PHOTODATE_H

#include <cstdint>
#include <string>

#include "picture/metadata/metadata.h"

// The date and time a photo was taken, from the DateTimeOriginal of the
// Exif data its format holds, as exifDateTimeOriginal gives it; empty when
// there is none or the file is damaged. Each reads the file of `length`
// bytes through `file` where that format keeps its Exif data. (A camera
// raw's is rawDate, from LibRaw's reading.)

// The Exif segment, which comes after the start of image and at most an
// APP0 segment, each segment being under 64 KiB: the first 256 KiB.
std::string jpegPhotoDate(const ByteSource& file, std::uint64_t length);

// The Exif box, which may come anywhere among the boxes: the whole file
// (the maker has just decoded it whole).
std::string jxlPhotoDate(const ByteSource& file, std::uint64_t length);

// The Exif block of the primary image, or the EXIF chunk: read from the
// container alone.
std::string heifPhotoDate(const ByteSource& file, std::uint64_t length);
std::string avifPhotoDate(const ByteSource& file, std::uint64_t length);
std::string webpPhotoDate(const ByteSource& file, std::uint64_t length);

#endif
