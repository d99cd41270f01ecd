#include "picture/hugepages.h"

#include <sys/mman.h>

namespace {

constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;

}

HugePageSpan hugePageInterior(std::uintptr_t start, std::size_t bytes)
{
    HugePageSpan span;
    if (bytes < hugePage || start > UINTPTR_MAX - bytes)
        return span;
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(hugePage - 1);
    if (first < start || end <= first)
        return span;
    span.start = first;
    span.bytes = std::size_t(end - first);
    return span;
}

void adviseHugePages(void* data, std::size_t bytes)
{
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const HugePageSpan span = hugePageInterior(at, bytes);
    if (span.bytes != 0)
        // A refusal (no transparent huge pages, memory not anonymous) leaves
        // the small pages: only the faults' count changes.
        (void)madvise(static_cast<char*>(data) + (span.start - at), span.bytes, MADV_HUGEPAGE);
}
