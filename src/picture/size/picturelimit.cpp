/*
 * Compares the sides by division, after the zero test, so that no product can overflow.
 */
#include "picture/size/picturelimit.h"

#include <climits>

bool frameworkCanHold(std::uint64_t width, std::uint64_t height)
{
    constexpr std::uint64_t most = INT_MAX;
    return width != 0 && height != 0 && width <= most && height <= most &&
           width <= most / 3 / height;
}
