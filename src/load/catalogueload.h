#ifndef PHOTOVIEWER_LOAD_CATALOGUELOAD_H
#define PHOTOVIEWER_LOAD_CATALOGUELOAD_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "catalogue/foreignfolders.h"
#include "catalogue/reader.h"
#include "load/photorecord.h"

class MemoryBudget;
class ParallelDecoder;

// The photos of the catalogue in document order: index = list item = id.
using Catalogue = std::vector<std::unique_ptr<Photo>>;

using LoadObserver = std::function<bool(size_t done, size_t total, const wxString& label)>;
using LoadWaiting = std::function<bool()>;

// A catalogue's load in two halves, so that its pictures are decoded while
// the windows are built: made, it reads the document and begins decoding
// the pictures on the workers; take() then makes the records in catalogue
// order on the calling thread (see readCatalogue).
class CatalogueLoad
{
public:
    // Reads the catalogue document at `path` (its size granted by `budget`)
    // and, when it is well-formed, begins on a thread of its own to plan
    // from the pictures' headers which are held at the screen's size
    // (planLoadHolding, in the room `budget` gives), then to decode them on
    // `threads` workers, their memory asked of `budget`; with 0 threads,
    // each is decoded by the thread that takes it.
    CatalogueLoad(const wxString& path, std::size_t threads, MemoryBudget& budget);
    // Stops the decoding not yet taken, and waits for the pictures in hand.
    ~CatalogueLoad();
    CatalogueLoad(const CatalogueLoad&) = delete;
    CatalogueLoad& operator=(const CatalogueLoad&) = delete;

    // Whether the document could be read and was well-formed XML.
    bool wellFormed() const { return read; }

    // Appends the records to `catalogue`, each picture taken as it is
    // decoded, with the observer and the waiting of readCatalogue, and the
    // summaries of the photos held at the screen's size and of those left
    // without pictures. Once only. The headers still being read count as
    // the wait for the first picture: the waiting's stop reaches them.
    void take(Catalogue& catalogue, const LoadObserver& observer, const LoadWaiting& waiting);

    // When the first picture began to be decoded (the epoch when none did).
    std::chrono::steady_clock::time_point firstBegun() const { return first; }

private:
    // The plan and the decoding's start, on the planning thread.
    void plan(std::size_t workers, MemoryBudget& budget);
    // Waits for them, `whileWaiting` asked between slices of the wait.
    void awaitPlan(const std::function<void()>& whileWaiting);

    bool read = false;
    std::vector<PhotoTexts> photos;
    ForeignFolders foreign;
    // The paths as the catalogue gives them, for the headers, and the
    // workers' copies: the planning thread's alone until it is done.
    std::vector<wxString> imgs;
    std::vector<wxString> paths;
    // Made by the planning thread, read by the taking one once it is done.
    std::unique_ptr<ParallelDecoder> decoder;
    std::atomic<bool> stopped{false};
    std::promise<void> planned;
    std::future<void> planDone;
    std::thread planner;
    std::chrono::steady_clock::time_point first;
};

#endif
