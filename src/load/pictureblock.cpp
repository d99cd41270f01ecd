#include "load/pictureblock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "picture/hugepages.h"

bool adoptable()
{
    return mappedBlocksFreeable();
}

unsigned char* adoptPictureBlock(int fd, std::size_t bytes)
{
    if (!adoptable())
        return nullptr;
    // Sealed first: the helper can then neither shrink it under the
    // viewer's mapping (which would make reading the picture a SIGBUS) nor
    // write it again; a writable mapping of its own would refuse the seal.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return nullptr;
    struct stat st;
    const long page = sysconf(_SC_PAGESIZE);
    if (fstat(fd, &st) != 0 || st.st_size <= 0 || std::uint64_t(st.st_size) % std::uint64_t(page) != 0 ||
        std::uint64_t(st.st_size) < bytes + pictureBlockHeader ||
        std::uint64_t(st.st_size) - bytes - pictureBlockHeader >= std::uint64_t(page))
        return nullptr;
    const std::size_t length = std::size_t(st.st_size);
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // The header the C library's free() reads: no padding before the
    // block, its length, mapped. Written here, in the viewer's own copy of
    // that page, whatever the helper wrote.
    auto* header = static_cast<std::size_t*>(mapped);
    header[0] = 0;
    header[1] = length | 2;
    return static_cast<unsigned char*>(mapped) + pictureBlockHeader;
}
