#ifndef PHOTOVIEWER_LOAD_PICTUREBLOCK_H
#define PHOTOVIEWER_LOAD_PICTUREBLOCK_H

#include <cstddef>

#include "picture/hugepages.h"

// Where the viewer may not read the helper's memory (load/helpermemory.h),
// a large picture crosses from the helper to the viewer without a copy: the
// helper's allocator serves every block of pictureBlockMinimum bytes or more
// from a memfd of its own, laid out as the C library lays out a block it
// maps for itself (a 16-byte header of which the second word is the
// mapping's length with bit 1, "mapped", set; the data after it). The
// decoder writes the pixels straight into it; the helper hands the memfd
// over; the viewer seals it, maps it privately and writes that header
// itself, so that the picture's free() unmaps it as the C library unmaps
// its own mappings.
constexpr std::size_t pictureBlockHeader = mappedBlockHeader;
constexpr std::size_t pictureBlockMinimum = std::size_t{8} << 20;

// The viewer's side: the `bytes` of a plane that start pictureBlockHeader
// bytes into the memfd `fd` (the helper's), as memory that free() releases;
// null when the memfd will not be sealed against change (the helper still
// maps it), is not the length it says, or cannot be mapped. Never with a
// sanitizer's or valgrind's allocator, which know nothing of such blocks:
// adoptable() is false there, and planes are copied.
unsigned char* adoptPictureBlock(int fd, std::size_t bytes);
bool adoptable();

#endif
