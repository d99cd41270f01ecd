#ifndef PHOTOVIEWER_PICTURE_PICTURELIMIT_H
#define PHOTOVIEWER_PICTURE_PICTURELIMIT_H

#include <cstdint>

// Whether the framework's picture can hold `width` x `height` pixels at all.
// wxImage::Create sizes its RGB data in int: width x height x 3 must stay
// within INT_MAX, so 26754 x 26754 can be made and 26755 x 26755 cannot,
// whatever the memory. A decoder asked for a larger picture fails in
// Create and says the file is damaged (libjpeg reads 40000 x 30000 well,
// far within its 65500 a side; it is the framework's "Couldn't load - file
// is probably corrupted"). Such a picture is left out as one too large for
// memory instead.
bool frameworkCanHold(std::uint64_t width, std::uint64_t height);

#endif
