#ifndef PHOTOVIEWER_PICTURE_NEEDARITH_H
#define PHOTOVIEWER_PICTURE_NEEDARITH_H

#include <algorithm>
#include <cstdint>
#include <limits>

// Arithmetic on byte counts read from files: a forged size saturates at
// the largest count instead of wrapping round to a small one.
namespace need {

constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

// The decoder's state, the libraries' tables and the allocator's rounding,
// per picture; also what a decode that fails on its header takes.
constexpr std::uint64_t fixed = std::uint64_t{1} << 20;

inline std::uint64_t mul(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > most / a ? most : a * b;
}

inline std::uint64_t add(std::uint64_t a, std::uint64_t b)
{
    return b > most - a ? most : a + b;
}

// The peak of a decode into a picture of `pixels` whose framework data
// take `image` bytes, while the decoder's own buffers take `transient` at
// their largest: after decoding, the correction of orientation or colour
// may make one more copy of 4 bytes a pixel, once the decoder's buffers are
// gone, so the peak is the larger of the two.
inline std::uint64_t peak(std::uint64_t pixels, std::uint64_t image, std::uint64_t transient)
{
    return add(add(image, std::max(transient, mul(pixels, 4))), fixed);
}

}

#endif
