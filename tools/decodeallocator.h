#ifndef PHOTOVIEWER_TOOLS_DECODEALLOCATOR_H
#define PHOTOVIEWER_TOOLS_DECODEALLOCATOR_H

#include "load/decodeserver.h"

struct HelperShared;

// The decoding helper's allocator is the C library's with two additions,
// but for a sanitizer's build, whose allocator does not allow standing in
// for malloc. Every allocation that fails is told on the page shared with
// the viewer before the library that asked sees it fail: a library that then
// aborts (as many do when memory runs out) leaves the viewer knowing that
// memory was the limit. And every block of pictureBlockMinimum bytes or more
// comes from a mapping of its own: where the viewer reads the planes from
// the helper's memory (load/helpermemory.h), private memory advised for huge
// pages, a few such blocks kept for the next picture and given back when an
// allocation fails; else a memfd laid out as the C library lays out a block
// it maps itself, so that a decoded picture's pixels reach the viewer
// without a copy (load/pictureblock.h).

// Where failed allocations are told, once it is mapped.
void setSharedPage(HelperShared* page);

// Tells a failed allocation (a sanitizer's build: for the callers that see one).
void tellOutOfMemory();

// The lookup of the memfd behind a block, for serveDecoding; null in a
// sanitizer's build.
BlockLookup allocatorBlocks();

#endif
