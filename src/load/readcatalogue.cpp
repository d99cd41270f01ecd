#include "load/readcatalogue.h"

#include "load/threads.h"
#include "memory/budget.h"

bool readCatalogue(const wxString& path, Catalogue& catalogue, std::size_t threads, MemoryBudget& budget,
                   const LoadObserver& observer, const LoadWaiting& waiting)
{
    CatalogueLoad load(path, threads, budget);
    if (!load.wellFormed())
        return false;
    load.take(catalogue, observer, waiting);
    return true;
}

bool readCatalogue(const wxString& path, Catalogue& catalogue, const LoadObserver& observer,
                   const LoadWaiting& waiting)
{
    return readCatalogue(path, catalogue, loadThreads(), MemoryBudget::process(), observer, waiting);
}
