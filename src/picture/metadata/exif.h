#ifndef PHOTOVIEWER_PICTURE_EXIF_H
#define PHOTOVIEWER_PICTURE_EXIF_H

#include <cstddef>
#include <string>

// The date and time a JPEG photo was taken, read from the DateTimeOriginal
// field of its Exif data (the APP1 "Exif" segment), as "YYYY-MM-DD HH:MM:SS".
// A value not in the standard Exif form is given as found when it is
// printable ASCII. Returns an empty string when `data` is not a JPEG, has
// no such field, the field is blank or anything on the way is malformed:
// every offset and length read from the data is checked against `size`.
std::string exifDateTimeOriginal(const unsigned char* data, std::size_t size);

// The same date from a bare TIFF structure (the body of an Exif segment
// after "Exif\0\0", or the Exif box of other formats after its offset).
std::string tiffDateTimeOriginal(const unsigned char* data, std::size_t size);

// The Orientation (1 to 8) of a JPEG photo's Exif data, from the start of
// the file; 0 when there is none or it is malformed or out of range.
int exifOrientation(const unsigned char* data, std::size_t size);

// The Orientation (1 to 8) in the first directory of a TIFF structure (the
// body of an Exif segment after "Exif\0\0"); 0 when there is none or it is
// malformed or out of range.
int tiffOrientation(const unsigned char* data, std::size_t size);

#endif
