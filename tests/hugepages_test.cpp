#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "picture/hugepages.h"

// The whole 2 MB pages inside a buffer: none when it holds none, never a
// byte outside it.
TEST(HugePages, TheInteriorIsTheWholeHugePagesInsideTheBuffer)
{
    constexpr std::uintptr_t MB = 1u << 20;
    struct Case
    {
        std::uintptr_t start;
        std::size_t bytes;
        std::uintptr_t first;
        std::size_t interior;
    };
    const Case cases[] = {
        {4 * MB, 4 * MB, 4 * MB, 4 * MB},                  // aligned both ends
        {4 * MB + 16, 36 * MB, 6 * MB, 34 * MB},           // a 12 MP picture after malloc's header
        {4 * MB + 16, 4 * MB, 6 * MB, 2 * MB},             // 4 MB unaligned: the one page inside
        {2 * MB - 4096, 2 * MB + 8192, 2 * MB, 2 * MB},    // one page with a little either side
        {2 * MB + 1, 2 * MB, 0, 0},                        // 2 MB not aligned: none
        {6 * MB, 1 * MB, 0, 0},                            // smaller than a huge page
        {0, 0, 0, 0},
        {UINTPTR_MAX - MB, 4 * MB, 0, 0},                  // wraps round: none
    };
    for (const Case& c : cases) {
        const HugePageSpan span = hugePageInterior(c.start, c.bytes);
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.bytes));
        EXPECT_EQ(span.bytes, c.interior);
        if (c.interior != 0) {
            EXPECT_EQ(span.start, c.first);
            EXPECT_GE(span.start, c.start);
            EXPECT_LE(span.start + span.bytes, c.start + c.bytes);
        }
    }
}

// A picture buffer in a mapping of its own: its block on a 2 MB boundary
// (its header first), every byte of it writable to the last, and free()
// releasing it as one of the C library's, small and large. Where another
// allocator stands in (a sanitizer's), the C library's heap gives it and
// only the writing and the freeing are asked.
TEST(HugePages, ABufferStartsOnAHugePageAndFreeReleasesIt)
{
    constexpr std::size_t MB = std::size_t{1} << 20;
    for (const std::size_t bytes : {std::size_t{1}, 300 * std::size_t{1024}, 2 * MB - 16, 36 * MB + 5}) {
        SCOPED_TRACE(std::to_string(bytes));
        unsigned char* p = hugePageBuffer(bytes);
        ASSERT_NE(p, nullptr);
        if (mappedBlocksFreeable()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p - mappedBlockHeader) % (2 * MB), 0u);
        }
        for (std::size_t i = 0; i < bytes; i += 4096)
            p[i] = 3;
        p[bytes - 1] = 2;
        EXPECT_EQ(p[bytes - 1], 2);
        std::free(p);
    }
}
