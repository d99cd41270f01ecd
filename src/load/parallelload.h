#ifndef PHOTOVIEWER_LOAD_PARALLELLOAD_H
#define PHOTOVIEWER_LOAD_PARALLELLOAD_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include "catalogue/foreignfolders.h"
#include "load/holding.h"
#include "load/loadpicture.h"
#include "load/planesahead.h"
#include "load/reportqueue.h"
#include "memory/budget.h"
#include "memory/grants.h"

// One picture decoded on a worker: what loadPicture made of it and what it
// reported, to be taken on the GUI thread.
struct DecodedPicture
{
    wxImage image;
    PictureLoad outcome = PictureLoad::failed;
    ReportQueue reports;
    wxString path;   // the file found, as loadPicture tells it
    wxSize full;     // its decoded size when it was held reduced (PictureHold)
};

// Decodes a catalogue's pictures on worker threads, one or more, begun in
// catalogue order, each through loadPicture in a context of its own
// (LoadContext: its turn of the memory check, asked in catalogue order
// through OrderedGrants; its reports kept for the GUI thread; the load's
// stop). The GUI thread takes them in order; no more than twice as many
// pictures as threads are begun beyond the last one taken, which bounds
// what a stop leaves to finish and what waits to be taken. Nothing of the
// windows is touched on the workers; a picture's data passes to the GUI
// thread whole, the worker keeping no reference to it. With no worker
// (none asked for, or none to be had) each picture is decoded the same way
// by the thread that takes it: a run that must take the same paths every
// time (a fuzzer's) asks for that.
class ParallelDecoder
{
public:
    // `paths` are the pictures' img texts, each the decoder's own copy;
    // `foreign`, the catalogue's foreign folders, only read meanwhile;
    // `budget`, asked for their memory; `holds`, when not empty, how each
    // picture is held (planLoadHolding).
    ParallelDecoder(std::vector<wxString> paths, const ForeignFolders& foreign, std::size_t threads,
                    MemoryBudget& budget, std::vector<PlannedHold> holds = {});
    ~ParallelDecoder();   // stops and waits for the pictures in hand
    ParallelDecoder(const ParallelDecoder&) = delete;
    ParallelDecoder& operator=(const ParallelDecoder&) = delete;

    // Picture `index` once decoded, or null when it was never begun or was
    // given up (the load was stopped first). Called for each index in
    // order. While it waits, `whileWaiting` is called every 50 ms (the
    // progress window's turn to hear its events).
    std::unique_ptr<DecodedPicture> take(std::size_t index,
                                         const std::function<void()>& whileWaiting = {});

    // When the first picture began to be decoded (the epoch when none did).
    std::chrono::steady_clock::time_point firstBegun() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(begunAt.load()));
    }

    // No picture is begun from now on; those begun are finished, but for
    // those still decoding 300 ms later, whose helpers are killed: a
    // picture that spins does not hold the stop.
    void stop();

private:
    void work();
    // Picture `index` in its context; null when it was given up.
    std::unique_ptr<DecodedPicture> decode(std::size_t index, std::function<bool()> keepGoing);

    const std::vector<wxString> paths;
    const ForeignFolders& foreign;
    MemoryBudget& budget;
    const std::vector<PlannedHold> holds;
    OrderedGrants grants;
    std::mutex mutex;
    std::condition_variable finished;   // a picture decoded
    std::condition_variable room;       // one taken, or the load stopped
    const std::size_t ahead;
    std::size_t next = 0;    // the first picture not yet begun
    std::size_t taken = 0;   // pictures taken by the GUI thread
    bool stopping = false;
    std::chrono::steady_clock::time_point stoppedAt;
    std::atomic<bool> abandon{false};
    std::atomic<std::chrono::steady_clock::rep> begunAt{0};   // the pictures still decoding are given up
    std::vector<std::unique_ptr<DecodedPicture>> done;   // by index, until taken
    std::vector<bool> ready;
    std::vector<std::thread> workers;
    // The colour planes of a catalogue held whole, backed ahead of the
    // workers; null when there are none.
    std::unique_ptr<PlanesAhead> planes;
};

#endif
