#include "load/catalogueload.h"

#include <algorithm>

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
    std::vector<wxString> imgs(total);
    std::transform(photos.begin(), photos.end(), imgs.begin(),
                   [](const PhotoTexts& photo) { return photo.img; });
    foreign = foreignFoldersOf(imgs);
    // Decoded in the helpers, a load's pictures come from the C library's
    // heap up to 32 MB whatever the thread count: a mapping each would round
    // each up to its pages, and the photos left out under an address-space
    // limit would depend on the thread count.
    if (!decodingInProcess())
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    const size_t workers =
        threads == 0 ? 0 : threadsWithin(std::min(threads, total), systemMemoryRoom(), MemoryBudget::reserve);
    // What each picture is held within, from the whole catalogue's headers,
    // read on as many threads as decode (the taking thread alone for none).
    std::vector<PlannedHold> holds = planLoadHolding(imgs, foreign, std::max<size_t>(workers, 1), budget);
    std::vector<wxString>().swap(imgs);
    // The workers' copies of the paths: a text is never read by two
    // threads. The record keeps the taking thread's.
    std::vector<wxString> paths(total);
    std::transform(photos.begin(), photos.end(), paths.begin(),
                   [](const PhotoTexts& photo) { return wxString(photo.img.wc_str()); });
    startDecodeHelpers(std::max<size_t>(workers, 1));
    decoder = std::make_unique<ParallelDecoder>(std::move(paths), foreign, workers, budget, std::move(holds));
}

CatalogueLoad::~CatalogueLoad() = default;

void CatalogueLoad::take(Catalogue& catalogue, const LoadObserver& observer, const LoadWaiting& waiting)
{
    if (!decoder)
        return;
    const size_t total = photos.size();
    size_t noMemory = 0, stopped = 0, held = 0;
    bool stopping = false;
    for (size_t i = 0; i < total; ++i) {
        const PhotoTexts& f = photos[i];
        if (!stopping && observer && !observer(i, total, f.nom)) {
            stopping = true;
            decoder->stop();
        }
        auto photo = std::make_unique<Photo>(int(i), f.nom, f.lieu, f.date, f.theme);
        photo->img = f.img;
        // While a picture takes long, the progress window stays alive and
        // may stop the load.
        const auto whileWaiting = [&] {
            if (!stopping && waiting && !waiting()) {
                stopping = true;
                decoder->stop();
            }
        };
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
            ++stopped;
        }
        catalogue.push_back(std::move(photo));
        // Each photo's texts are copied into its record and given back at
        // once, so that they are not held twice while the pictures are
        // decoded.
        for (wxString PhotoTexts::*field : photoFields)
            wxString().swap(photos[i].*field);
    }
    reportHeld(held, total);
    reportUnloaded(noMemory, stopped, total);
    first = decoder->firstBegun();
    decoder.reset();
    endIdleDecodeHelpers();
}
