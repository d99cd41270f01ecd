#include "picture/hugepages.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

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

void* hugePageMapping(std::size_t length)
{
    if (length > SIZE_MAX - hugePage)
        return nullptr;
    // A huge page more than asked, then what lies before the first boundary
    // and after the length given back.
    void* reserved = mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        // Within an address-space limit that has room for the length
        // alone: laid where the system puts it.
        void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        adviseHugePages(mapped, length);
        return mapped;
    }
    char* const base = static_cast<char*>(reserved);
    const std::size_t lead = std::size_t((hugePage - reinterpret_cast<std::uintptr_t>(base) % hugePage) % hugePage);
    char* const start = base + lead;
    if (lead != 0)
        munmap(base, lead);
    const std::size_t tail = hugePage - lead;
    if (tail != 0)
        munmap(start + length, tail);
    adviseHugePages(start, length);
    return start;
}

bool mappedBlocksFreeable()
{
    // valgrind stands in for malloc through its preloaded library.
    static const bool can = [] {
        const char* preload = std::getenv("LD_PRELOAD");
        return !sanitized && !(preload && std::strstr(preload, "vgpreload"));
    }();
    return can;
}

unsigned char* hugePageBuffer(std::size_t bytes)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    if (!mappedBlocksFreeable() || bytes > SIZE_MAX - mappedBlockHeader - page) {
        auto* plane = static_cast<unsigned char*>(std::malloc(bytes));
        if (plane)
            adviseHugePages(plane, bytes);
        return plane;
    }
    const std::size_t length = (bytes + mappedBlockHeader + page - 1) / page * page;
    void* mapped = hugePageMapping(length);
    if (!mapped)
        return nullptr;
    // No padding before the block, its length, "mapped": what free() reads.
    auto* header = static_cast<std::size_t*>(mapped);
    header[0] = 0;
    header[1] = length | 2;
    return static_cast<unsigned char*>(mapped) + mappedBlockHeader;
}
