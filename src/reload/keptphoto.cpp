/*
 * Finds a photo again by its label, searching outwards from its old position.
 */
#include "reload/keptphoto.h"

long keptPhoto(const Catalogue& photos, const wxString& label, long position)
{
    const long n = static_cast<long>(photos.size());
    if (n == 0 || position < 0)
        return -1;
    auto has = [&](long i) { return i >= 0 && i < n && photos[static_cast<size_t>(i)]->nom == label; };
    // Outwards from the position, the earlier side first.
    for (long d = 0; position - d >= 0 || position + d < n; ++d) {
        // From position 5 with matches at 3 and 7, d = 2 gives 3; has() turns down indexes outside
        // the catalogue.
        if (has(position - d))
            return position - d;
        if (has(position + d))
            return position + d;
    }
    return position < n ? position : n - 1;
}
