// The test build's stand-ins for a decoder gone wrong (decodehostile.h).

#include "decodehostile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <wx/log.h>

#include "decodeallocator.h"

bool hostileMarker(int fd)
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
            // One byte a block: the address-space limit stops the loop at
            // once, however busy the machine, and a helper without one would
            // run into its wall-clock limit instead.
            *static_cast<volatile char*>(p) = 1;
        }
    }
    if (std::strncmp(word, "open ", 5) == 0) {
        char* end = std::strchr(head, '\n');
        if (end)
            *end = '\0';
        errno = 0;
        const int opened = ::open(word + 5, O_RDONLY | O_CLOEXEC);
        const wxString path = wxString::FromUTF8(word + 5);
        if (opened >= 0) {
            wxLogError("hostile marker: opened %s", path);
            close(opened);
        } else {
            const wxString why = wxString::FromUTF8(std::strerror(errno));
            wxLogError("hostile marker: open %s refused: %s", path, why);
        }
    }
    return true;
}
