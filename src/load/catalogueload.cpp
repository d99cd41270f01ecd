#include "load/catalogueload.h"

#include <algorithm>
#include <system_error>

#include <malloc.h>

#include <wx/log.h>
#include <wx/translation.h>

#include "catalogue/path.h"
#include "load/decodeclient.h"
#include "load/holding.h"
#include "load/parallelload.h"
#include "memory/budget.h"
#include "memory/grants.h"

namespace {

// The photos left without their pictures, one error for each cause.
void reportUnloaded(size_t noMemory, size_t stopped, size_t total)
{
    if (noMemory != 0)
        wxLogError(noMemory == 1 ? wxString(L"Mémoire insuffisante : %zu photo sur %zu n'a pas été chargée.")
                                 : wxString(L"Mémoire insuffisante : %zu photos sur %zu n'ont pas été chargées."),
                   noMemory, total);
    if (stopped != 0)
        wxLogError(stopped == 1 ? wxString(L"Chargement arrêté : %zu photo sur %zu n'a pas été chargée.")
                                : wxString(L"Chargement arrêté : %zu photos sur %zu n'ont pas été chargées."),
                   stopped, total);
}

}

CatalogueLoad::CatalogueLoad(const wxString& path, std::size_t threads, MemoryBudget& budget)
{
    // The document is read only when it fits in memory with the reserve
    // left, as a picture is decoded only then.
    read = readCatalogueTexts(path, photos, [&budget](uint64_t size) {
        return budget.admit(catalogueNeed(size));
    });
    if (!read)
        return;

    // Only a well-formed catalogue gets records: decoding starts here.
    const size_t total = photos.size();
    // Paths of another machine are read by the whole catalogue's evidence.
    // Copies of their own: the planning thread reads them while this one
    // makes the records.
    imgs.resize(total);
    std::transform(photos.begin(), photos.end(), imgs.begin(),
                   [](const PhotoTexts& photo) { return wxString(photo.img.wc_str()); });
    foreign = foreignFoldersOf(imgs);
    // Decoded in the helpers, a load's pictures come from the C library's
    // heap up to 32 MB whatever the thread count: a mapping each would round
    // each up to its pages, and the photos left out under an address-space
    // limit would depend on the thread count.
    if (!decodingInProcess())
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    const size_t workers =
        threads == 0 ? 0 : threadsWithin(std::min(threads, total), systemMemoryRoom(), MemoryBudget::reserve);
    // The workers' copies of the paths: a text is never read by two
    // threads. The record keeps the taking thread's.
    paths.resize(total);
    std::transform(photos.begin(), photos.end(), paths.begin(),
                   [](const PhotoTexts& photo) { return wxString(photo.img.wc_str()); });
    planDone = planned.get_future();
    // The headers are read while the windows are built, and the progress
    // window's stop reaches them in take(). A load on the taking thread
    // alone plans on it too: nothing of it runs beside its caller, so that
    // it goes the same way on every run (the fuzzers' loads).
    if (threads == 0) {
        plan(workers, budget);
        return;
    }
    try {
        planner = std::thread([this, workers, &budget] { plan(workers, budget); });
    } catch (const std::system_error&) {
        plan(workers, budget);
    }
}

void CatalogueLoad::plan(std::size_t workers, MemoryBudget& budget)
{
    // What each picture is held within, from the whole catalogue's headers,
    // read on as many threads as decode (the taking thread alone for none).
    std::vector<PlannedHold> holds = planLoadHolding(imgs, foreign, std::max<size_t>(workers, 1), budget,
                                                     [this] { return !stopped.load(); });
    std::vector<wxString>().swap(imgs);
    startDecodeHelpers(std::max<size_t>(workers, 1));
    decoder = std::make_unique<ParallelDecoder>(std::move(paths), foreign, workers, budget, std::move(holds));
    if (stopped.load())
        decoder->stop();
    planned.set_value();
}

void CatalogueLoad::awaitPlan(const std::function<void()>& whileWaiting)
{
    if (!planDone.valid())
        return;
    while (planDone.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        whileWaiting();
    planDone.get();
    if (planner.joinable())
        planner.join();
}

CatalogueLoad::~CatalogueLoad()
{
    stopped.store(true);
    awaitPlan([] {});
}

void CatalogueLoad::take(Catalogue& catalogue, const LoadObserver& observer, const LoadWaiting& waiting)
{
    if (!read)
        return;
    const size_t total = photos.size();
    size_t noMemory = 0, stoppedCount = 0, held = 0;
    bool stopping = false, begun = false;
    // Before the plan is done the decoder is the planning thread's: the
    // stop is told to that thread, which stops the decoder it makes.
    const auto stop = [&] {
        stopping = true;
        stopped.store(true);
        if (begun)
            decoder->stop();
    };
    for (size_t i = 0; i < total; ++i) {
        const PhotoTexts& f = photos[i];
        if (!stopping && observer && !observer(i, total, f.nom))
            stop();
        auto photo = std::make_unique<Photo>(int(i), f.nom, f.lieu, f.date, f.theme);
        photo->img = f.img;
        // While a picture takes long, the progress window stays alive and
        // may stop the load.
        const auto whileWaiting = [&] {
            if (!stopping && waiting && !waiting())
                stop();
        };
        if (!begun) {
            awaitPlan(whileWaiting);
            begun = true;
        }
        if (const std::unique_ptr<DecodedPicture> decoded = decoder->take(i, whileWaiting)) {
            if (wxLog* log = wxLog::GetActiveTarget())
                decoded->reports.replay(*log);
            photo->image = decoded->image;
            // A copy of its own: the worker's string is not shared with this thread.
            photo->path = wxString(decoded->path.wc_str());
            held += recordHold(*photo, decoded->full) ? 1 : 0;
            if (decoded->outcome == PictureLoad::noMemory) {
                ++noMemory;
                // The summary below counts it; which photo it was is told
                // here, for whoever asks the log for details.
                wxLogVerbose(_("Photo %zu ('%s'): its picture '%s' was not loaded for lack of memory."),
                             i + 1, f.nom, f.img);
            }
        } else {
            ++stoppedCount;
        }
        catalogue.push_back(std::move(photo));
        // Each photo's texts are copied into its record and given back at
        // once, so that they are not held twice while the pictures are
        // decoded.
        for (wxString PhotoTexts::*field : photoFields)
            wxString().swap(photos[i].*field);
    }
    reportHeld(held, total);
    reportUnloaded(noMemory, stoppedCount, total);
    if (!begun)
        awaitPlan([] {});   // an empty catalogue
    first = decoder->firstBegun();
    decoder.reset();
    endIdleDecodeHelpers();
}
