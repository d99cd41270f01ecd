#ifndef PHOTOVIEWER_PICTURE_SAMPLEROW_H
#define PHOTOVIEWER_PICTURE_SAMPLEROW_H

#include <cstddef>
#include <cstdint>

class CodedColourTransform;

// One row of a decoder's interleaved RGB or RGBA samples written into a
// picture's RGB row `rgb` and, with alpha, its alpha row `a`: 8-bit
// samples as they are, deeper ones (16-bit little-endian at any alignment,
// `bits` significant) rounded to 8 bits, the colour through `transform`
// when one is given. `scratch` holds `width` x 4 samples for deeper rows.
void writeSampleRow(const unsigned char* in, std::size_t width, bool deep, int bits, bool alpha,
                    const CodedColourTransform* transform, unsigned char* rgb, unsigned char* a,
                    std::uint16_t* scratch);

// One row of a decoder's alpha plane written into a picture's alpha row
// as writeSampleRow writes the alpha of its RGBA samples: 8-bit samples as
// they are, deeper ones (16-bit little-endian at any alignment, `bits`
// significant) rounded to 8 bits.
void writeAlphaRow(const unsigned char* in, std::size_t width, bool deep, int bits, unsigned char* a);

#endif
