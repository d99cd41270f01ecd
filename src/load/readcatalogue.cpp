#include "load/readcatalogue.h"

#include <algorithm>

#include <malloc.h>

#include <wx/log.h>
#include <wx/translation.h>

#include "catalogue/path.h"
#include "catalogue/reader.h"
#include "load/decodeclient.h"
#include "load/holding.h"
#include "load/loadpicture.h"
#include "load/parallelload.h"
#include "load/threads.h"
#include "memory/allocationwatch.h"
#include "memory/budget.h"
#include "memory/grants.h"

// The photos left without their pictures, one error for each cause.
static void reportUnloaded(size_t noMemory, size_t stopped, size_t total)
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

// The pictures decoded by `decoder`, taken in catalogue order: the records
// made, the reports given to `log` and the observer told as a load on this
// thread alone does. Once the observer answers false no picture is begun;
// those begun are kept.
static void readDecoded(std::vector<PhotoTexts>& photos, ParallelDecoder& decoder, wxLog& log,
                        Catalogue& catalogue, const LoadObserver& observer,
                        const LoadWaiting& waiting)
{
    const size_t total = photos.size();
    size_t noMemory = 0, stopped = 0, held = 0;
    bool stopping = false;
    for (size_t i = 0; i < total; ++i) {
        const PhotoTexts& f = photos[i];
        if (!stopping && observer && !observer(i, total, f.nom)) {
            stopping = true;
            decoder.stop();
        }
        auto photo = std::make_unique<Photo>(int(i), f.nom, f.lieu, f.date, f.theme);
        photo->img = f.img;
        // While a picture takes long, the progress window stays alive and
        // may stop the load.
        const auto whileWaiting = [&] {
            if (!stopping && waiting && !waiting()) {
                stopping = true;
                decoder.stop();
            }
        };
        if (const std::unique_ptr<DecodedPicture> decoded = decoder.take(i, whileWaiting)) {
            decoded->reports.replay(log);
            photo->image = decoded->image;
            // A copy of its own: the worker's string is not shared with this thread.
            photo->path = wxString(decoded->path.wc_str());
            held += recordHold(*photo, decoded->full) ? 1 : 0;
            if (decoded->outcome == PictureLoad::noMemory) {
                ++noMemory;
                wxLogVerbose(_("Photo %zu ('%s'): its picture '%s' was not loaded for lack of memory."),
                             i + 1, f.nom, decoder.path(i));
            }
        } else {
            ++stopped;
        }
        catalogue.push_back(std::move(photo));
        for (wxString PhotoTexts::*field : photoFields)
            wxString().swap(photos[i].*field);
    }
    reportHeld(held, total);
    reportUnloaded(noMemory, stopped, total);
}

bool readCatalogue(const wxString& path, Catalogue& catalogue, const LoadObserver& observer,
                   const LoadWaiting& waiting)
{
    // Before anything is logged: see DecodeLog.
    DecodeLog decodeLog;
    std::vector<PhotoTexts> photos;
    // The document is read only when it fits in memory with the reserve
    // left, as a picture is decoded only then.
    if (!readCatalogueTexts(path, photos, [](uint64_t size) {
            return MemoryBudget::process().admit(catalogueNeed(size));
        }))
        return false;

    // Only a well-formed catalogue gets records: decoding starts here.
    const size_t total = photos.size();
    // Paths of another machine are read by the whole catalogue's evidence.
    std::vector<wxString> imgs(total);
    std::transform(photos.begin(), photos.end(), imgs.begin(),
                   [](const PhotoTexts& photo) { return photo.img; });
    const ForeignFolders foreign = foreignFoldersOf(imgs);
    // Decoded in the helpers, a load's pictures come from the C library's
    // heap up to 32 MB on one thread as on several (ParallelDecoder): a
    // mapping each would round each up to its pages, and the photos left
    // out under an address-space limit would depend on the thread count.
    if (!decodingInProcess())
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    const size_t threads =
        threadsWithin(std::min(loadThreads(), total), systemMemoryRoom(), MemoryBudget::reserve);
    // What each picture is held within, from the whole catalogue's headers.
    std::vector<HoldBox> within = planLoadHolding(imgs, foreign, std::max<size_t>(threads, 1));
    std::vector<wxString>().swap(imgs);
    if (threads > 1) {
        // The workers' copies of the paths: a text is never read by two
        // threads. The record keeps the GUI thread's.
        std::vector<wxString> paths(total);
        std::transform(photos.begin(), photos.end(), paths.begin(),
                       [](const PhotoTexts& photo) { return wxString(photo.img.wc_str()); });
        startDecodeHelpers(threads);
        ParallelDecoder decoder(std::move(paths), foreign, threads, within);
        if (decoder.threads() != 0) {
            readDecoded(photos, decoder, decodeLog, catalogue, observer, waiting);
            endIdleDecodeHelpers();
            return true;
        }
        // No thread to be had: one at a time, from the texts kept.
        decoder.stop();
    }

    // One at a time. Each photo's texts are copied into its record and
    // given back at once, so that they are not held twice while the
    // pictures are decoded.
    size_t noMemory = 0, stopped = 0, held = 0;
    for (size_t i = 0; i < total; ++i) {
        const PhotoTexts& f = photos[i];
        if (stopped == 0 && observer && !observer(i, total, f.nom))
            stopped = total - i;
        auto photo = std::make_unique<Photo>(int(i), f.nom, f.lieu, f.date, f.theme);
        photo->img = f.img;
        // While its picture takes long, the progress window stays alive and
        // may stop the load there: that picture is given up too.
        const DecodeWait wait([&] { return !waiting || waiting(); });
        PictureHold hold{within[i], wxSize()};
        if (stopped == 0 && loadPicture(photo->image, f.img, foreign, &photo->path, &hold) == PictureLoad::noMemory) {
            ++noMemory;
            // The summary below counts it; which photo it was is told here,
            // for whoever asks the log for details.
            wxLogVerbose(_("Photo %zu ('%s'): its picture '%s' was not loaded for lack of memory."),
                         i + 1, f.nom, f.img);
        }
        if (wait.abandoned())
            stopped = total - i;
        held += recordHold(*photo, hold.full) ? 1 : 0;
        catalogue.push_back(std::move(photo));
        for (wxString PhotoTexts::*field : photoFields)
            wxString().swap(photos[i].*field);
    }
    reportHeld(held, total);
    reportUnloaded(noMemory, stopped, total);
    endIdleDecodeHelpers();
    return true;
}
