#ifndef PHOTOVIEWER_LOAD_HOLDPLAN_H
#define PHOTOVIEWER_LOAD_HOLDPLAN_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The arithmetic of a catalogue that does not fit in memory at full size:
// which pictures are held at full size and which at the screen's size.
// Pure functions, apart from any file or window.

// A picture as its header gives it: its size and the memory its decoding
// takes at once (the memory check's figure). 0 x 0 when it was not sized
// (no file, no handler, a damaged header): it is left to the memory check.
struct SizedPicture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t need = 0;
};

// The largest size a picture is held at when it is held reduced: the
// largest screen's, so that the view and full screen never enlarge it.
struct HoldBox
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool empty() const { return width == 0 || height == 0; }
};

// The smallest box a reduced picture is held within, whatever the screens:
// a picture held smaller than a common screen would be enlarged when a
// larger one is plugged in.
constexpr HoldBox leastHoldBox{1920, 1080};

// `screen` grown to leastHoldBox on each side.
HoldBox holdBoxFor(const HoldBox& screen);

// The size a picture of `width` x `height` is held at within `box`: its
// shape kept, the sides rounded to the nearest pixel and at least one,
// never larger than the picture itself.
HoldBox heldSize(std::uint32_t width, std::uint32_t height, const HoldBox& box);

// Whether holding the picture within `box` makes it smaller at all.
bool reducesWithin(const SizedPicture& picture, const HoldBox& box);

// The memory a picture keeps once decoded: 3 bytes a pixel, its colours
// (an alpha plane is only known once it is decoded; the memory check
// grants it then). Within `box`, for the larger of its two shapes held
// there: a quarter turn from its orientation tag is only known then too.
std::uint64_t keptBytes(const SizedPicture& picture);
std::uint64_t keptBytes(const SizedPicture& picture, const HoldBox& box);

// What the load holds: for each picture, whether it is held within the box.
struct HoldPlan
{
    std::vector<bool> reduced;
    std::size_t reducedCount = 0;
    bool fitsWhole = true;   // every picture at full size fits: nothing is reduced
    // In a catalogue held partly reduced, for each picture planned at full
    // size that could be held within the box: the room holding it at full
    // size takes when its turn comes, with every later picture at its size
    // within the box and the largest decoding beside them. The load asks
    // the memory for it then, with the figures of that moment, and holds
    // the picture within the box when it is not there: the figures the plan
    // was made from are older. 0 for the others.
    std::vector<std::uint64_t> wholeRoom;
};

// The plan for `pictures` in catalogue order. When what they keep at full
// size together, and the largest need beside it (the last one decoded),
// fit in `room` (today's room for pictures), every one is held at full
// size. Otherwise, within `reducedRoom` (the room a catalogue held partly
// reduced may take), the largest need kept aside as well, since every
// picture is decoded at full size before it is reduced: a picture is held
// at full size while that still leaves room for every later one at its
// size within `box`, and within `box` after that. Pictures that do not fit
// even so are left to the memory check, which leaves them out; so is one
// whose decoding alone needs more than the room, counted for nothing.
HoldPlan planHolding(const std::vector<SizedPicture>& pictures, const HoldBox& box,
                     std::uint64_t room, std::uint64_t reducedRoom);

#endif
