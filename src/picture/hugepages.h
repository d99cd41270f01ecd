#ifndef PHOTOVIEWER_PICTURE_HUGEPAGES_H
#define PHOTOVIEWER_PICTURE_HUGEPAGES_H

#include <cstddef>
#include <cstdint>

// The 2 MB pages of [start, start + bytes) that lie wholly inside it: the
// part of a fresh picture buffer the system can back with huge pages.
struct HugePageSpan
{
    std::uintptr_t start = 0;
    std::size_t bytes = 0;   // 0 when no whole huge page fits
};
HugePageSpan hugePageInterior(std::uintptr_t start, std::size_t bytes);

// Asks the system to back the interior of a picture buffer that nothing
// has touched yet with huge pages (transparent huge pages set to
// "madvise", as on Debian, give them only to memory so advised): a 12 MP
// picture then takes 18 faults on its first writing instead of 9 000.
// Harmless where the memory is not the process's own anonymous mapping
// (the decoding helper's shared blocks), or the kernel has none.
void adviseHugePages(void* data, std::size_t bytes);

// A fresh anonymous mapping of `length` bytes (a whole number of pages)
// that starts on a 2 MB boundary, advised for huge pages: all of it but
// its last partial 2 MB is then faulted in 2 MB at a time, where a mapping
// of the C library's, laid anywhere, takes small pages at both ends (about
// 500 faults a picture). Null when there is no room.
void* hugePageMapping(std::size_t length);

// A picture buffer of `bytes` in such a mapping, laid out as the C library
// lays out a block it maps itself, so that free() releases it; from malloc,
// advised the same, where another allocator stands in for the C library's
// (a sanitizer's, valgrind's), which knows nothing of such blocks. Null
// when there is no room.
unsigned char* hugePageBuffer(std::size_t bytes);

// Whether free() is the C library's, which releases a block laid out as
// its own mapped blocks are.
bool mappedBlocksFreeable();

// The header the C library writes before a block it maps: its 16 bytes.
constexpr std::size_t mappedBlockHeader = 16;

#endif
