#ifndef PHOTOVIEWER_PICTURE_SERIAL_H
#define PHOTOVIEWER_PICTURE_SERIAL_H

#include <mutex>

#include <wx/gdicmn.h>

// Held by whatever uses libtiff: its warning and error handlers are the
// process's, set by the TIFF reader (the framework's, which it derives
// from) and swapped by the metadata reader, so two TIFF pictures are never
// read at once.
std::recursive_mutex& libtiffLock();

// What must not run beside another decoding of the same kind: the lock that
// the format table gives for the decoding of a `type` picture, or none.
// The other readers keep their state in the decoding itself and run side
// by side.
std::unique_lock<std::recursive_mutex> serialiseDecoding(wxBitmapType type);

#endif
