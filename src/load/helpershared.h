#ifndef PHOTOVIEWER_LOAD_HELPERSHARED_H
#define PHOTOVIEWER_LOAD_HELPERSHARED_H

#include <atomic>
#include <cstdint>

// The page a decoding helper shares with the viewer: what the viewer must
// know even when the helper dies before it can say it.
struct HelperShared
{
    // Allocations that failed since the viewer last cleared it: a helper
    // that died after one ran into its memory limit.
    std::atomic<std::uint32_t> outOfMemory{0};
    // Set by the viewer before its first request once it has read the
    // helper's memory (load/helpermemory.h): a large plane is then handed
    // over where the decoder wrote it, and the helper's allocator serves
    // its large blocks from memory of its own, advised for huge pages and
    // kept for the next picture. Left 0, they come from memfds the viewer
    // maps (load/pictureblock.h).
    std::atomic<std::uint32_t> viewerReads{0};
};

// The word the helper tells the address of when it is ready, for the
// viewer to try reading it.
constexpr std::uint64_t helperProbeWord = 0x70686f746f766965;   // "photovie"

// The descriptors a helper is started with: its socket, the shared page.
constexpr int helperSocketFd = 3;
constexpr int helperSharedFd = 4;

#endif
