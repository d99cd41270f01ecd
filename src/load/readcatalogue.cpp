#include "load/readcatalogue.h"

#include <wx/log.h>
#include <wx/translation.h>

#include "catalogue/reader.h"
#include "load/loadpicture.h"
#include "memory/allocationwatch.h"
#include "memory/budget.h"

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

bool readCatalogue(const wxString& path, Catalogue& catalogue, const LoadObserver& observer)
{
    // Before anything is logged: see DecodeLog.
    const DecodeLog decodeLog;
    std::vector<PhotoTexts> photos;
    // The document is read only when it fits in memory with the reserve
    // left, as a picture is decoded only then.
    if (!readCatalogueTexts(path, photos, [](uint64_t size) {
            return MemoryBudget::process().admit(catalogueNeed(size));
        }))
        return false;

    // Only a well-formed catalogue gets records: decoding starts here. Each
    // photo's texts are copied into its record and given back at once, so
    // that they are not held twice while the pictures are decoded.
    const size_t total = photos.size();
    size_t noMemory = 0, stopped = 0;
    for (size_t i = 0; i < total; ++i) {
        const wxString* f = photos[i].fields;
        if (stopped == 0 && observer && !observer(i, total, f[0]))
            stopped = total - i;
        auto photo = std::make_unique<Photo>(int(i), f[0], f[2], f[3], f[4]);
        if (stopped == 0 && loadPicture(photo->image, f[1]) == PictureLoad::noMemory) {
            ++noMemory;
            // The summary below counts it; which photo it was is told here,
            // for whoever asks the log for details.
            wxLogVerbose(_("Photo %zu ('%s'): its picture '%s' was not loaded for lack of memory."),
                         i + 1, f[0], f[1]);
        }
        catalogue.push_back(std::move(photo));
        for (wxString& text : photos[i].fields)
            wxString().swap(text);
    }
    reportUnloaded(noMemory, stopped, total);
    return true;
}

