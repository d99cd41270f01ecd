#ifndef PHOTOVIEWER_LOAD_READCATALOGUE_H
#define PHOTOVIEWER_LOAD_READCATALOGUE_H

#include <wx/string.h>

#include "load/catalogueload.h"

// Reads the catalogue document at `path` and appends one record per photo
// element to `catalogue`. Returns false when the file cannot be read or is
// not well-formed XML; a document with another root gives no record and
// still returns true.
// `observer`, when given, hears of each photo before its picture is taken:
// how many came before it, how many there are, and its label; when it
// answers false the load stops there, and that photo and those after it are
// listed without their pictures, but for those already being decoded,
// which are kept.
// The pictures are decoded on loadThreads() workers at once (one, when one
// thread is asked for), each record made, each report logged and the
// observer told in catalogue order on the calling thread.
// A picture that would not fit in the memory left is not decoded either;
// with verbose logging each such photo is named.
// Once the load ends, the log tells in one error each how many photos have
// no picture for lack of memory and how many because the load was stopped.
// `waiting`, when given, is asked every 50 ms while the load waits for a
// picture that takes long (the progress window's turn to answer its
// events); when it answers false the load stops as for the observer's
// false, the pictures still being decoded given up too.
bool readCatalogue(const wxString& path, Catalogue& catalogue, const LoadObserver& observer = {},
                   const LoadWaiting& waiting = {});

// The same with the workers and the budget given (0 workers: each picture
// decoded on the calling thread, as a fuzzer needs to take the same paths
// on every run).
bool readCatalogue(const wxString& path, Catalogue& catalogue, std::size_t threads, MemoryBudget& budget,
                   const LoadObserver& observer = {}, const LoadWaiting& waiting = {});

#endif
