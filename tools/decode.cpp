// photoviewer-decode: the viewer's and the maker's decoding helper. Started
// by them, one per thread that decodes, with its socket on descriptor 3 and
// the page it shares with them on 4; it decodes each picture file they
// hand it, inside its sandbox, and hands the finished picture back. Not a
// program to run by hand.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "load/decodeserver.h"
#include "load/helpershared.h"
#include "load/pictureblock.h"
#include "load/sandbox.h"
#include "picture/handlers.h"

namespace {

HelperShared* shared = nullptr;

// An allocation failed: told on the shared page.
void tellOutOfMemory()
{
    if (shared)
        shared->outOfMemory.fetch_add(1, std::memory_order_relaxed);
}

}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator ends the process when an allocation fails;
// a decoder is to see it fail, as it does with the C library's.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define PHOTOVIEWER_OWN_ALLOCATOR
// The helper's allocator is the C library's, with two additions. Every
// allocation that fails is told on the shared page before the library that
// asked sees it fail: a library that then aborts (as many do when memory
// runs out) leaves the viewer knowing that memory was the limit. And every
// block of pictureBlockMinimum bytes or more comes from a memfd of its own,
// laid out as the C library lays out a block it maps itself, so that a
// decoded picture's pixels can be handed to the viewer without a copy
// (load/pictureblock.h). The sanitizers' allocators do not allow standing
// in for malloc.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

struct Block
{
    void* data = nullptr;   // what malloc gave
    int fd = -1;
    size_t length = 0;      // the mapping's, header included
};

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

// A block from a memfd, or null (then the C library's).
void* blockAlloc(size_t n)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    if (n > SIZE_MAX - pictureBlockHeader - page)
        return nullptr;
    const size_t length = (n + pictureBlockHeader + page - 1) / page * page;
    const int fd = memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    void* mapped = MAP_FAILED;
    if (ftruncate(fd, off_t(length)) == 0)
        mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* header = static_cast<size_t*>(mapped);
    header[0] = 0;
    header[1] = length | 2;
    void* data = static_cast<char*>(mapped) + pictureBlockHeader;
    const BlockGuard guard;
    for (Block& b : blocks)
        if (!b.data) {
            b = {data, fd, length};
            blockCount.fetch_add(1, std::memory_order_relaxed);
            return data;
        }
    munmap(mapped, length);
    close(fd);
    return nullptr;
}

// The block at `p`, taken out of the table; false when it is none.
bool blockTake(void* p, Block& out)
{
    if (blockCount.load(std::memory_order_relaxed) == 0)
        return false;
    const BlockGuard guard;
    for (Block& b : blocks)
        if (b.data == p) {
            out = b;
            b = Block();
            blockCount.fetch_sub(1, std::memory_order_relaxed);
            return true;
        }
    return false;
}

// A descriptor of its own for the block holding `bytes` at `data`.
int blockLookup(const void* data, size_t bytes)
{
    if (blockCount.load(std::memory_order_relaxed) == 0)
        return -1;
    const BlockGuard guard;
    for (const Block& b : blocks)
        if (b.data == data && b.length - pictureBlockHeader >= bytes)
            return fcntl(b.fd, F_DUPFD_CLOEXEC, 0);
    return -1;
}

}

extern "C" {

void* malloc(size_t n)
{
    if (n >= pictureBlockMinimum)
        if (void* p = blockAlloc(n))
            return p;
    return told(__libc_malloc(n), n);
}

void* calloc(size_t count, size_t size)
{
    // A memfd's pages are zero.
    if (size != 0 && count >= pictureBlockMinimum / size && count <= SIZE_MAX / size)
        if (void* p = blockAlloc(count * size))
            return p;
    return told(__libc_calloc(count, size), count != 0 && size != 0 ? 1 : 0);
}

void free(void* p)
{
    Block b;
    if (p && blockTake(p, b)) {
        munmap(static_cast<char*>(b.data) - pictureBlockHeader, b.length);
        close(b.fd);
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
            for (const Block& b : blocks)
                if (b.data == p)
                    had = b.length - pictureBlockHeader;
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
    return told(__libc_realloc(p, n), n);
}

void* memalign(size_t alignment, size_t n)
{
    return told(__libc_memalign(alignment, n), n);
}

void* aligned_alloc(size_t alignment, size_t n)
{
    return told(__libc_memalign(alignment, n), n);
}

int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = told(__libc_memalign(alignment, n), n);
    if (!p && n != 0)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

#ifdef PHOTOVIEWER_HOSTILE_MARKERS
// The test build's stand-ins for a decoder gone wrong, taken from a file
// that starts "PHOTOVIEWER-HOSTILE " and a word: "abort" fails an
// assertion, "spin" never ends, "allocate" takes memory without end and
// aborts when refused, "open" tries to open the file named after the
// word and says what it was told.
static bool hostile(int fd)
{
    char head[256] = {};
    const ssize_t n = pread(fd, head, sizeof head - 1, 0);
    const char mark[] = "PHOTOVIEWER-HOSTILE ";
    if (n < ssize_t(sizeof mark - 1) || std::memcmp(head, mark, sizeof mark - 1) != 0)
        return false;
    const char* word = head + sizeof mark - 1;
    if (std::strncmp(word, "abort", 5) == 0)
        std::abort();
    if (std::strncmp(word, "spin", 4) == 0)
        for (volatile unsigned long i = 0;; i = i + 1) {
        }
    if (std::strncmp(word, "allocate", 8) == 0) {
        for (;;) {
            auto* p = static_cast<char*>(std::malloc(std::size_t{64} << 20));
            if (!p) {
                // As the allocator tells it in a build without sanitizers.
                tellOutOfMemory();
                std::abort();
            }
            std::memset(p, 1, std::size_t{64} << 20);
        }
    }
    if (std::strncmp(word, "open ", 5) == 0) {
        char* end = std::strchr(head, '\n');
        if (end)
            *end = '\0';
        errno = 0;
        const int opened = ::open(word + 5, O_RDONLY | O_CLOEXEC);
        if (opened >= 0) {
            wxLogError("hostile marker: opened %s", word + 5);
            close(opened);
        } else {
            wxLogError("hostile marker: open %s refused: %s", word + 5, std::strerror(errno));
        }
    }
    return true;
}
#endif

int main(int argc, char** argv)
{
    // Nothing the viewer held open comes in beyond what it gave: the
    // socket and the shared page. Its own standard error is kept beside.
    close_range(helperSharedFd + 1, ~0U, 0);
    const int savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, helperSharedFd + 1);
    void* page = mmap(nullptr, sizeof(HelperShared), PROT_READ | PROT_WRITE, MAP_SHARED,
                      helperSharedFd, 0);
    if (page == MAP_FAILED)
        return 2;
    shared = static_cast<HelperShared*>(page);
    close(helperSharedFd);

    // One arena beside the main one: each reserves 64 MB of address space,
    // and the codecs start a thread a core (dav1d, libjxl), whose arenas
    // would take the room of the picture's grant under the address-space
    // limit. Their allocations are few and large; the pixels do not come
    // from the arenas.
    mallopt(M_ARENA_MAX, 2);
    // What one picture freed serves the next, rather than being given
    // back and faulted in again a page at a time: up to 32 MB kept (within
    // the working allowance of its limits), blocks under the memfd
    // blocks' size from the heap.
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    mallopt(M_MMAP_THRESHOLD, int(pictureBlockMinimum));

    wxInitializer init(argc, argv);
    if (!init.IsOk())
        return 2;
    registerImageHandlers();
    // What reads files once, before the sandbox closes them: the time zone.
    tzset();
    if (!enterSandbox()) {
        std::fprintf(stderr, "photoviewer-decode: cannot enter the sandbox\n");
        return 2;
    }
#ifdef PHOTOVIEWER_HOSTILE_MARKERS
    bool (*const intercept)(int) = hostile;
#else
    bool (*const intercept)(int) = nullptr;
#endif
#ifdef PHOTOVIEWER_OWN_ALLOCATOR
    return serveDecoding(helperSocketFd, savedStderr, intercept, blockLookup);
#else
    return serveDecoding(helperSocketFd, savedStderr, intercept);
#endif
}
