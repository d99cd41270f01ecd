#include "load/helpermemory.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#include "load/helpershared.h"
#include "load/pictureblock.h"
#include "picture/hugepages.h"

namespace {

std::atomic<HelperMemoryRead> reader{nullptr};

ssize_t readOf(pid_t helper, void* to, std::uint64_t from, std::size_t bytes)
{
    const HelperMemoryRead own = reader.load();
    const iovec local{to, bytes};
    // An address in the helper's memory, never this process's.
    const iovec remote{reinterpret_cast<void*>(from), bytes};   // NOLINT(performance-no-int-to-ptr)
    return own ? own(helper, &local, 1, &remote, 1, 0) : process_vm_readv(helper, &local, 1, &remote, 1, 0);
}

// All of it, or false: the call stops short only at memory the helper
// does not have.
bool readAll(pid_t helper, unsigned char* to, std::uint64_t from, std::size_t bytes)
{
    while (bytes != 0) {
        const ssize_t n = readOf(helper, to, from, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        from += std::uint64_t(n);
        bytes -= std::size_t(n);
    }
    return true;
}

}

bool helperMemoryReadable(pid_t helper, std::uint64_t probeAt)
{
    std::uint64_t word = 0;
    return probeAt != 0 && readAll(helper, reinterpret_cast<unsigned char*>(&word), probeAt, sizeof word) &&
           word == helperProbeWord;
}

namespace {

// A large one in a mapping of its own, untouched yet: its first writing
// faults it in 2 MB at a time. A smaller one from the C library's heap, as
// the load's other pictures: a mapping each would take the address-space
// lock for writing once a picture, which the other decoding threads'
// faults wait behind.
unsigned char* planeBuffer(std::size_t bytes)
{
    return bytes >= pictureBlockMinimum ? hugePageBuffer(bytes) : static_cast<unsigned char*>(std::malloc(bytes));
}

}

unsigned char* prepareHelperPlane(std::size_t bytes)
{
    unsigned char* plane = planeBuffer(bytes);
    if (!plane)
        return nullptr;
    // The whole pages within it faulted in by one call, without a fault
    // each; the two at its ends, shared with the heap's other blocks, are
    // left to the copy. A system without the call leaves them all to it.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(plane) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(plane) + bytes) & ~(page - 1);
    if (end > start)
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);   // NOLINT(performance-no-int-to-ptr)
    return plane;
}

unsigned char* readHelperPlane(pid_t helper, std::uint64_t at, std::size_t bytes, bool& noRoom,
                               unsigned char* into)
{
    auto* plane = into ? into : planeBuffer(bytes);
    if (!plane) {
        noRoom = true;
        return nullptr;
    }
    if (!readAll(helper, plane, at, bytes)) {
        std::free(plane);
        return nullptr;
    }
    return plane;
}

void setHelperMemoryRead(HelperMemoryRead read)
{
    reader.store(read);
}
