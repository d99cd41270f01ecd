#ifndef PHOTOVIEWER_BENCH_STARTOVERLAP_H
#define PHOTOVIEWER_BENCH_STARTOVERLAP_H

#include <cstddef>

#include <wx/string.h>

// One construction of the main window, in milliseconds from its start:
// when the image handlers were registered and the catalogue read, when the
// load's first picture began to be decoded, when the content was built
// (the decoding ran beside everything between), when the load's last
// picture was taken and when the frame was complete.
struct StartOverlap
{
    double handlersRegistered = 0, catalogueRead = 0, decodingBegun = 0, contentBuilt = 0, loaded = 0,
           built = 0;
    // How long the decoding ran while the window was being built.
    double overlap() const { return contentBuilt > decodingBegun ? contentBuilt - decodingBegun : 0; }
};

// Builds the frame on the catalogue in `dir` with `threads` decoding
// threads, and destroys it; false when no picture was begun.
bool measureStartOverlap(const wxString& dir, std::size_t threads, StartOverlap& out);

#endif
