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
};

// The descriptors a helper is started with: its socket, the shared page.
constexpr int helperSocketFd = 3;
constexpr int helperSharedFd = 4;

#endif
