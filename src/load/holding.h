#ifndef PHOTOVIEWER_LOAD_HOLDING_H
#define PHOTOVIEWER_LOAD_HOLDING_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "catalogue/foreignfolders.h"
#include "load/holdplan.h"

class MemoryBudget;

// How a load holds a catalogue that may not fit in memory at full size:
// the plan made from the pictures' headers before any is decoded, and the
// reduction of each picture held at the screen's size once it is decoded.

// The largest screen's size, which a reduced picture is held within (at
// least leastHoldBox): told by the windows before the load starts, since
// the load knows no display; a test's own. leastHoldBox until told.
void setHoldScreen(const HoldBox& screen);
HoldBox holdScreen();

// What the load's plan says of one picture: the box it is held within,
// empty for full size; for one planned at full size that may yet be held
// within the screen's box, that box and the room its whole hold takes
// when its turn comes (HoldPlan::wholeRoom), 0 for the others.
struct PlannedHold
{
    HoldBox within;
    HoldBox fallback;
    std::uint64_t wholeRoom = 0;
    // In a catalogue held whole, the colour plane its header gives it
    // (3 bytes a pixel), which the load may make ready ahead of its
    // decoding (PlanesAhead); 0 otherwise.
    std::uint64_t plane = 0;
};

// For each picture of the catalogue `imgs` (read as the load reads them,
// `foreign` its foreign folders), how it is held: planHolding over the
// headers' sizes (readPictureSizes on `threads` threads), in the room
// `budget` gives now. With no limit of the process's own, the room of a
// catalogue held partly reduced is planned less a thirty-second of the
// machine's memory, which the rest of the desktop may take while the load
// runs (about 500 MB of 24 GB were seen taken during a load of a minute),
// so that the last pictures' copies are not refused for it (and the whole
// holds ask for it beside their room). When some are
// reduced, the budget keeps a quarter of the machine's memory for the
// desktop from now on (MemoryBudget::setPartlyReduced); otherwise it is
// left as it was. `keepGoing` is readPictureSizes's: the load's stop.
std::vector<PlannedHold> planLoadHolding(const std::vector<wxString>& imgs, const ForeignFolders& foreign,
                                         std::size_t threads, MemoryBudget& budget,
                                         const std::function<bool()>& keepGoing = {});

// What a picture is to be held within, and what became of it.
struct PictureHold
{
    HoldBox within;   // empty: at full size
    wxSize full;      // its size as decoded, when it was reduced; else 0 x 0
};

// Reduces `image` to its size within `hold.within` (heldSize), by the
// framework's box average (reducedCopy, on this thread alone), when that
// makes it smaller, and tells its full size in `hold.full`. False when
// there is no memory for the reduced copy: the picture is then let go.
// `decodedFrom`, when not 0 x 0, is the picture's full size when it was
// decoded at a smaller scale for the box: its held size is that of its
// full size, as if the full picture had been reduced.
bool holdWithin(wxImage& image, PictureHold& hold, const wxSize& decodedFrom = wxSize());

class Photo;

// Tells `photo` that its picture is held reduced from `full` (holdWithin's
// hold.full), with its file's time; nothing when `full` is 0 x 0. Whether
// it is held reduced.
bool recordHold(Photo& photo, const wxSize& full);

// The load's one report of the photos held at the screen's size: "312
// photos sur 830 sont gardées à la taille de l'écran, faute de mémoire pour
// leur taille réelle", none when there are none.
void reportHeld(std::size_t held, std::size_t total);

#endif
