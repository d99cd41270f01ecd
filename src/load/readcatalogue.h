#ifndef PHOTOVIEWER_LOAD_READCATALOGUE_H
#define PHOTOVIEWER_LOAD_READCATALOGUE_H

#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "load/photorecord.h"

// The photos of the catalogue in document order: index = list item = id.
using Catalogue = std::vector<std::unique_ptr<Photo>>;

// Reads the catalogue document at `path` and appends one record per photo
// element to `catalogue`. Returns false when the file cannot be read or is
// not well-formed XML; a document with another root gives no record and
// still returns true.
// `observer`, when given, hears of each photo before its picture is taken:
// how many came before it, how many there are, and its label; when it
// answers false the load stops there, and that photo and those after it are
// listed without their pictures, but for those already being decoded,
// which are kept.
// The pictures are decoded on loadThreads() threads at once, each record
// made, each report logged and the observer told in catalogue order on the
// calling thread as when they are decoded one after the other there, which
// is what a single thread does.
// A picture that would not fit in the memory left is not decoded either.
// Once the load ends, the log tells in one error each how many photos have
// no picture for lack of memory and how many because the load was stopped.
// `waiting`, when given, is asked every 50 ms while the load waits for a
// picture that takes long (the progress window's turn to answer its
// events); when it answers false the load stops as for the observer's
// false, the pictures still being decoded given up too.
using LoadObserver = std::function<bool(size_t done, size_t total, const wxString& label)>;
using LoadWaiting = std::function<bool()>;
bool readCatalogue(const wxString& path, Catalogue& catalogue, const LoadObserver& observer = {},
                   const LoadWaiting& waiting = {});

#endif
