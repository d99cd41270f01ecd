// photoviewer-decode: the viewer's and the maker's decoding helper. Started
// by them, one per thread that decodes, with its socket on descriptor 3 and
// the page it shares with them on 4; it decodes each picture file they
// hand it, inside its sandbox, and hands the finished picture back. Not a
// program to run by hand.

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wx/init.h>

#include "decodeallocator.h"
#include "decodehostile.h"
#include "load/decodeserver.h"
#include "load/helpershared.h"
#include "load/pictureblock.h"
#include "load/sandbox.h"
#include "picture/handlers.h"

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
    setSharedPage(static_cast<HelperShared*>(page));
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
    bool (*const intercept)(int) = hostileMarker;
#else
    bool (*const intercept)(int) = nullptr;
#endif
    return serveDecoding(helperSocketFd, savedStderr, intercept, allocatorBlocks(),
                         static_cast<const HelperShared*>(page));
}
