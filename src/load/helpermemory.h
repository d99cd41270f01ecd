#ifndef PHOTOVIEWER_LOAD_HELPERMEMORY_H
#define PHOTOVIEWER_LOAD_HELPERMEMORY_H

#include <cstddef>
#include <cstdint>

#include <sys/types.h>
#include <sys/uio.h>

// A large plane of a picture decoded in a helper, read by the viewer from
// the helper's own memory (the helper is its child, of the same user) into
// memory of its own: one copy, and for a plane of pictureBlockMinimum bytes
// or more a fresh buffer advised for huge pages, a fault per 2 MB rather than
// one per 4 KB page of a memfd's shared memory, which the system gives no
// huge pages. The helper needs no call for it.

// Whether the viewer may read the helper `helper`'s memory: the word at
// `probeAt` there reads as helperProbeWord. A system that refuses the call
// (EPERM: another user, a process not dumpable, a security module; ENOSYS)
// leaves the helper handing its planes over in memfds.
bool helperMemoryReadable(pid_t helper, std::uint64_t probeAt);

// The memory a plane of `bytes` is read into, its pages already written
// (faulted in): made while the helper decodes, so that the first touch of
// fresh memory, most of what the read costs, falls beside the decoding
// rather than after it. Memory that free() releases, as readHelperPlane's;
// null when there is no room, which the read then finds again itself.
unsigned char* prepareHelperPlane(std::size_t bytes);

// The `bytes` at `at` in the helper's memory, in memory that free()
// releases; null when they cannot all be read (the helper lied, or died) or,
// with `noRoom` set, when this process has no room for them. `into`, when
// given, is a buffer of `bytes` made ready for it (a prepareHelperPlane's,
// or a plane made ahead), taken over: returned with the plane in it, or
// freed.
unsigned char* readHelperPlane(pid_t helper, std::uint64_t at, std::size_t bytes, bool& noRoom,
                               unsigned char* into = nullptr);

// The call that reads another process's memory, process_vm_readv's shape;
// a test's stands in for it (a system that refuses it), null puts it back.
using HelperMemoryRead = ssize_t (*)(pid_t, const iovec*, unsigned long, const iovec*, unsigned long,
                                     unsigned long);
void setHelperMemoryRead(HelperMemoryRead read);

#endif
