// The decoding helper's allocator: the C library's, standing in for malloc
// and its kin to tell the viewer of a failed allocation and to serve large
// blocks from memfds (decodeallocator.h).

#include "decodeallocator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "load/helpershared.h"
#include "load/pictureblock.h"
#include "picture/hugepages.h"

namespace {

HelperShared* shared = nullptr;   // the page shared with the viewer

}


void setSharedPage(HelperShared* page)
{
    shared = page;
}

void tellOutOfMemory()
{
    if (shared)
        shared->outOfMemory.fetch_add(1, std::memory_order_relaxed);
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator ends the process when an allocation fails;
// a decoder is to see it fail, as it does with the C library's. Its
// quarantine of freed memory is kept small, within the helper's limits.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:quarantine_size_mb=16";
}
#endif

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define PHOTOVIEWER_OWN_ALLOCATOR
// The helper's allocator is the C library's, with two additions. Every
// allocation that fails is told on the shared page before the library that
// asked sees it fail: a library that then aborts (as many do when memory
// runs out) leaves the viewer knowing that memory was the limit. And every
// block of pictureBlockMinimum bytes or more comes from a mapping of its
// own: memory of this process's, advised for huge pages and kept for the
// next picture, where the viewer reads the planes from here; else a memfd
// laid out as the C library lays out a block it maps itself, so that a
// decoded picture's pixels can be handed to the viewer without a copy
// (load/pictureblock.h). The sanitizers' allocators do not allow standing
// in for malloc.
extern "C" {
void* __libc_malloc(size_t);   // NOLINT(bugprone-reserved-identifier): the C library's own
void* __libc_calloc(size_t, size_t);   // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void*, size_t);   // NOLINT(bugprone-reserved-identifier)
void* __libc_memalign(size_t, size_t);   // NOLINT(bugprone-reserved-identifier)
void __libc_free(void*);   // NOLINT(bugprone-reserved-identifier)
}

namespace {

struct Block
{
    void* data = nullptr;   // what malloc gave
    int fd = -1;            // -1: memory of this process's own
    size_t length = 0;      // the mapping's, header included
};

// Blocks of its own memory that a picture let go, kept for the next: their
// pages are already there, so that a helper faults its pictures' memory in
// once in its life rather than once a picture. A few, as one picture holds
// (its pixels, its alpha, a codec's plane or two), and no more than a large
// picture's worth; given back whenever an allocation fails, so that what
// they hold never takes the room of a picture's grant.
constexpr int maxKept = 4;
constexpr size_t maxKeptBytes = size_t{256} << 20;
Block kept[maxKept];

// The blocks in use: a few pictures' planes and codec buffers at a time.
constexpr int maxBlocks = 64;
Block blocks[maxBlocks];
std::atomic<int> blockCount{0};
std::atomic_flag blockLock = ATOMIC_FLAG_INIT;

struct BlockGuard
{
    BlockGuard()
    {
        while (blockLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~BlockGuard() { blockLock.clear(std::memory_order_release); }
};

void* told(void* p, size_t n)
{
    if (!p && n != 0)
        tellOutOfMemory();
    return p;
}

void unmapBlock(const Block& b)
{
    munmap(static_cast<char*>(b.data) - pictureBlockHeader, b.length);
    if (b.fd >= 0)
        close(b.fd);
}

// The kept blocks given back; whether there were any.
bool releaseKept()
{
    Block out[maxKept];
    int n = 0;
    {
        const BlockGuard guard;
        for (Block& b : kept)
            if (b.data) {
                out[n++] = b;
                b = Block();
            }
    }
    for (int i = 0; i < n; ++i)
        unmapBlock(out[i]);
    return n != 0;
}

// An allocation of the C library's, tried again once the kept blocks are
// given back when it fails.
template <typename Allocate>
void* retried(Allocate allocate, size_t n)
{
    void* p = allocate();
    if (!p && n != 0 && releaseKept())
        p = allocate();
    return told(p, n);
}

// The smallest kept block that holds `length` bytes, taken; or none.
Block takeKept(size_t length)
{
    const auto fits = [length](const Block& b) { return b.data && b.length >= length; };
    const BlockGuard guard;
    Block* const best = std::min_element(std::begin(kept), std::end(kept), [&](const Block& a, const Block& b) {
        return fits(a) && (!fits(b) || a.length < b.length);
    });
    if (!fits(*best))
        return Block();
    const Block b = *best;
    *best = Block();
    return b;
}

// Keeps a block of its own memory for the next picture; false when there
// is no room among those kept.
bool keep(const Block& b)
{
    // Kept only while the viewer copies the planes out: handed over as
    // memfds, the pictures' memory is the viewer's to count.
    if (!shared || shared->viewerReads.load(std::memory_order_relaxed) == 0)
        return false;
    // Its pages stay for the next picture, but as the kernel's to take back
    // when memory runs short: under a memory cgroup's limit a kept block
    // would otherwise count against the viewer's pictures until the helper
    // ends. Written again before the kernel takes them, they are kept as
    // they are, with no fault; taken, they come back as fresh zero pages.
    // The first page holds the block's header and is left as it is.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    if (b.length > page)
        madvise(static_cast<char*>(b.data) - pictureBlockHeader + page, b.length - page, MADV_FREE);
    const BlockGuard guard;
    size_t bytes = b.length;
    Block* empty = nullptr;
    for (Block& k : kept) {
        bytes += k.length;
        if (!k.data)
            empty = &k;
    }
    if (!empty || bytes > maxKeptBytes)
        return false;
    *empty = b;
    return true;
}

// Fresh anonymous memory of `length` bytes, advised for huge pages and
// untouched: only what the decoder writes is ever made.
void* ownMapping(size_t length)
{
    void* mapped = hugePageMapping(length);
    if (!mapped && releaseKept())
        mapped = hugePageMapping(length);
    return mapped;
}

// A memfd's mapping of `length` bytes for a block; its descriptor in `fd`.
void* memfdMapping(size_t length, bool populate, int& fd)
{
    fd = memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    void* mapped = MAP_FAILED;
    // A block malloc gives is a plane its decoder writes whole: populated
    // in the one call, since a shared mapping's pages cannot be advised for
    // huge pages and would otherwise each take a fault on its first writing
    // (9 000 for a 12 MP picture). One calloc gives is often a canvas drawn
    // on in part, whose untouched pages need never be made.
    if (ftruncate(fd, off_t(length)) == 0)
        mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                      MAP_SHARED | (populate ? MAP_POPULATE : 0), fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        fd = -1;
        return nullptr;
    }
    return mapped;
}

// A block, or null (then the C library's): of its own memory when the
// viewer reads the planes from here, a kept one for `reuse` (malloc's:
// calloc's must be zero); else from a memfd. `populate` for a block its
// caller is to write whole.
void* blockAlloc(size_t n, bool populate, bool reuse)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    if (n > SIZE_MAX - pictureBlockHeader - page)
        return nullptr;
    const size_t length = (n + pictureBlockHeader + page - 1) / page * page;
    const bool own = shared && shared->viewerReads.load(std::memory_order_relaxed) != 0;
    if (!own)
        releaseKept();
    Block b = own && reuse ? takeKept(length) : Block();
    if (!b.data) {
        int fd = -1;
        void* mapped = own ? ownMapping(length) : memfdMapping(length, populate, fd);
        if (!mapped)
            return nullptr;
        auto* header = static_cast<size_t*>(mapped);
        header[0] = 0;
        header[1] = length | 2;
        b = {static_cast<char*>(mapped) + pictureBlockHeader, fd, length};
    }
    {
        const BlockGuard guard;
        Block* const empty = std::find_if(std::begin(blocks), std::end(blocks),
                                         [](const Block& k) { return !k.data; });
        if (empty != std::end(blocks)) {
            *empty = b;
            blockCount.fetch_add(1, std::memory_order_relaxed);
            return b.data;
        }
    }
    unmapBlock(b);
    return nullptr;
}

// The block at `p`, taken out of the table; false when it is none.
// The block holding `data`, with the lock held.
Block* blockAt(const void* data)
{
    Block* const b = std::find_if(std::begin(blocks), std::end(blocks),
                                  [data](const Block& b) { return b.data == data; });
    return b == std::end(blocks) ? nullptr : b;
}

bool blockTake(const void* p, Block& out)
{
    if (blockCount.load(std::memory_order_relaxed) == 0)
        return false;
    const BlockGuard guard;
    Block* const b = blockAt(p);
    if (!b)
        return false;
    out = *b;
    *b = Block();
    blockCount.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

// A descriptor of its own for the block holding `bytes` at `data`.
int blockLookup(const void* data, size_t bytes)
{
    if (blockCount.load(std::memory_order_relaxed) == 0)
        return -1;
    const BlockGuard guard;
    const Block* const b = blockAt(data);
    if (!b || b->fd < 0 || b->length - pictureBlockHeader < bytes)
        return -1;
    return fcntl(b->fd, F_DUPFD_CLOEXEC, 0);
}

}

extern "C" {

void* malloc(size_t n)
{
    if (n >= pictureBlockMinimum)
        if (void* p = blockAlloc(n, true, true))
            return p;
    return retried([n] { return __libc_malloc(n); }, n);
}

void* calloc(size_t count, size_t size)
{
    // A fresh mapping's pages are zero.
    if (size != 0 && count >= pictureBlockMinimum / size && count <= SIZE_MAX / size)
        if (void* p = blockAlloc(count * size, false, false))
            return p;
    return retried([count, size] { return __libc_calloc(count, size); }, count != 0 && size != 0 ? 1 : 0);
}

void free(void* p)
{
    Block b;
    if (p && blockTake(p, b)) {
        if (b.fd >= 0 || !keep(b))
            unmapBlock(b);
        return;
    }
    __libc_free(p);
}

void* realloc(void* p, size_t n)
{
    if (p && blockCount.load(std::memory_order_relaxed) != 0) {
        size_t had = 0;
        {
            const BlockGuard guard;
            if (const Block* const b = blockAt(p))
                had = b->length - pictureBlockHeader;
        }
        if (had != 0) {
            void* moved = malloc(n);
            if (!moved)
                return nullptr;
            std::memcpy(moved, p, had < n ? had : n);
            free(p);
            return moved;
        }
    }
    return retried([p, n] { return __libc_realloc(p, n); }, n);
}

void* memalign(size_t alignment, size_t n)
{
    return retried([alignment, n] { return __libc_memalign(alignment, n); }, n);
}

void* aligned_alloc(size_t alignment, size_t n)
{
    return memalign(alignment, n);
}

int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign(alignment, n);
    if (!p && n != 0)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

BlockLookup allocatorBlocks()
{
#ifdef PHOTOVIEWER_OWN_ALLOCATOR
    return blockLookup;
#else
    return nullptr;
#endif
}
