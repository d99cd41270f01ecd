#ifndef PHOTOVIEWER_LOAD_DECODESERVER_H
#define PHOTOVIEWER_LOAD_DECODESERVER_H

#include <cstddef>
#include <vector>

#include <wx/image.h>

#include "load/decodewire.h"

// The options of a picture that travel with it from the helper: every one
// the framework's and our handlers set.
const std::vector<wxString>& pictureOptionNames();

// Serves the viewer's requests on `socket` until it closes: for each, the
// picture file it hands over decoded by decodeOpenFile, the grant asked
// of the viewer, the finished picture handed back (its large planes read
// by the viewer from here, or in memfds) and the
// reports in order. The decoding helper's whole work; `savedStderr` is its
// own standard error, put back after each request that lent it another.
// `intercept`, when given, sees each file first and may take it over (the
// test build's hostile markers); the file then goes undecoded. `lookup`,
// when given, tells the memfd of an allocator's block (pictureblock.h)
// that holds `bytes` at `data`, a descriptor of its own, or -1. `shared`,
// the page shared with the viewer, says whether the viewer reads the large
// planes from this process's memory instead (load/helpermemory.h).
struct HelperShared;
using BlockLookup = int (*)(const void* data, std::size_t bytes);
int serveDecoding(int socket, int savedStderr, bool (*intercept)(int fd) = nullptr,
                  BlockLookup lookup = nullptr, const HelperShared* shared = nullptr);

#endif
