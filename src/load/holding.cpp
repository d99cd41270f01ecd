/*
 * Decides before a load which pictures are kept whole and which reduced to the screen's box, and
 * brings decoded pictures down to that size. planLoadHolding weighs the pictures' sizes against
 * the memory budget and gives one hold per path, in the same order; holdWithin applies a hold's
 * box after decoding and notes the full size when the picture ends up smaller. The box is shared
 * by the whole file, so setHoldScreen must come before the planning it is meant for.
 */
#include "load/holding.h"

#include "load/decodeclient.h"

#include <algorithm>
#include <new>

#include <wx/filefn.h>
#include <wx/log.h>

#include "load/picturesizes.h"
#include "memory/budget.h"
#include "load/photorecord.h"
#include "picture/reduce/reduce.h"

namespace {
HoldBox screen = leastHoldBox;
}

void setHoldScreen(const HoldBox& largest)
{
    screen = holdBoxFor(largest);
}

HoldBox holdScreen()
{
    return screen;
}

std::vector<PlannedHold> planLoadHolding(const std::vector<wxString>& imgs, const ForeignFolders& foreign,
                                         std::size_t threads, MemoryBudget& budget,
                                         const std::function<bool()>& keepGoing)
{
    std::vector<PlannedHold> holds(imgs.size());
    if (imgs.empty())
        return holds;
    const std::vector<SizedPicture> sizes = readPictureSizes(imgs, foreign, threads, keepGoing);
    const MemoryRoom room = budget.current();
    const std::uint64_t reducedRoom = roomLeft(room, reserveIn(room, MemoryBudget::reserve, true));
    // A thirty-second of physical memory when no limit applies: 512 MB on a machine with 16 GB. It
    // is kept out of the room for reduced pictures and added back to each wholeRoom below.
    const std::uint64_t desktop = room.limited() ? 0 : room.physical / 32;
    // The std::min stops the unsigned subtraction at 0 when the share is larger than the room.
    const HoldPlan plan = planHolding(sizes, screen, roomLeft(room, reserveIn(room, MemoryBudget::reserve)),
                                      reducedRoom - std::min(reducedRoom, desktop));
    budget.setPartlyReduced(plan.reducedCount != 0);
    setDecodeHandOverByCopy(plan.fitsWhole);
    for (std::size_t i = 0; i < holds.size(); ++i) {
        // Three bytes a pixel, widened to 64 bits before multiplying: 6000 by 4000 gives
        // 72,000,000. A picture that meets none of the three cases keeps its default hold.
        if (plan.fitsWhole && i < sizes.size())
            holds[i].plane = std::uint64_t(sizes[i].width) * sizes[i].height * 3;
        else if (plan.reduced[i])
            holds[i].within = screen;
        else if (plan.wholeRoom[i] != 0)
            holds[i] = {HoldBox(), screen, plan.wholeRoom[i] + desktop};
    }
    return holds;
}

bool holdWithin(wxImage& image, PictureHold& hold, const wxSize& decodedFrom)
{
    if (hold.within.empty() || !image.IsOk())
        return true;
    const wxSize decoded = image.GetSize();
    // An empty decodedFrom means the decoder did not scale, so the decoded size is the full one.
    wxSize full = decodedFrom == wxSize() ? decoded : decodedFrom;
    HoldBox held = heldSize(std::uint32_t(full.x), std::uint32_t(full.y), hold.within);
    // A scaled decode is never smaller than its held size; a full size that
    // says otherwise is not believed, and the decoded picture is taken as
    // it is.
    if (held.width > std::uint32_t(decoded.x) || held.height > std::uint32_t(decoded.y)) {
        full = decoded;
        held = heldSize(std::uint32_t(full.x), std::uint32_t(full.y), hold.within);
    }
    // Nothing to reduce: hold.full is left untouched, since it is set only for a picture smaller
    // than its original.
    if (held.width == std::uint32_t(full.x) && held.height == std::uint32_t(full.y))
        return true;
    if (held.width == std::uint32_t(decoded.x) && held.height == std::uint32_t(decoded.y)) {
        hold.full = full;   // decoded at its held size already
        return true;
    }
    try {
        // Both pictures exist during the copy. If memory runs out the image is destroyed, so false
        // comes with no picture at all. A 6000 by 4000 file decoded at 3000 by 2000 and held at
        // 1500 by 1000 passes here, with 6000 by 4000 noted as full.
        wxImage reduced = reducedCopy(image, int(held.width), int(held.height), 1);
        if (!reduced.IsOk()) {
            image.Destroy();
            return false;
        }
        image = reduced;
    } catch (const std::bad_alloc&) {
        image.Destroy();
        return false;
    }
    hold.full = full;
    return true;
}

bool recordHold(Photo& photo, const wxSize& full)
{
    // An empty size means the picture is held whole: the record stays as it was.
    if (full == wxSize())
        return false;
    photo.fullSize = full;
    photo.fileTime = wxFileModificationTime(photo.path);
    return true;
}

void reportHeld(std::size_t held, std::size_t total)
{
    if (held == 0)
        return;
    // The wording follows the number held, not the total: 1 of 40 takes the singular.
    wxLogMessage(held == 1 ? wxString(L"%zu photo sur %zu est gardée à la taille de l'écran, faute de mémoire pour sa taille réelle")
                           : wxString(L"%zu photos sur %zu sont gardées à la taille de l'écran, faute de mémoire pour leur taille réelle"),
                 held, total);
}
