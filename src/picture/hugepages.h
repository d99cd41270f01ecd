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

#endif
