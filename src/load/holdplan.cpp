#include "load/holdplan.h"

#include <algorithm>

#include "picture/size/needarith.h"

HoldBox holdBoxFor(const HoldBox& screen)
{
    return {std::max(screen.width, leastHoldBox.width), std::max(screen.height, leastHoldBox.height)};
}

HoldBox heldSize(std::uint32_t width, std::uint32_t height, const HoldBox& box)
{
    if (width == 0 || height == 0 || box.empty() || (width <= box.width && height <= box.height))
        return {width, height};
    // The side that meets the box first is the box's; the other is scaled
    // by the same ratio and rounded (64-bit products of 32-bit sides).
    const std::uint64_t w = width, h = height;
    if (w * box.height >= h * box.width) {
        const std::uint64_t other = (h * box.width + w / 2) / w;
        return {box.width, std::uint32_t(std::max<std::uint64_t>(other, 1))};
    }
    const std::uint64_t other = (w * box.height + h / 2) / h;
    return {std::uint32_t(std::max<std::uint64_t>(other, 1)), box.height};
}

bool reducesWithin(const SizedPicture& picture, const HoldBox& box)
{
    const HoldBox held = heldSize(picture.width, picture.height, box);
    return held.width != picture.width || held.height != picture.height;
}

std::uint64_t keptBytes(const SizedPicture& picture)
{
    return need::mul(need::mul(picture.width, picture.height), 3);
}

std::uint64_t keptBytes(const SizedPicture& picture, const HoldBox& box)
{
    if (!reducesWithin(picture, box))
        return keptBytes(picture);
    const HoldBox upright = heldSize(picture.width, picture.height, box);
    const HoldBox turned = heldSize(picture.height, picture.width, box);
    return 3 * std::max(std::uint64_t(upright.width) * upright.height,
                        std::uint64_t(turned.width) * turned.height);
}

HoldPlan planHolding(const std::vector<SizedPicture>& pictures, const HoldBox& box,
                     std::uint64_t room, std::uint64_t reducedRoom)
{
    HoldPlan plan;
    plan.reduced.assign(pictures.size(), false);
    plan.wholeRoom.assign(pictures.size(), 0);
    // A picture whose decoding alone needs more than the room is refused
    // by the memory check whatever else is held: it counts for nothing
    // (a header that claims a canvas of 16000 x 16000 does not make the
    // others reduced).
    const auto counted = [](const SizedPicture& p, std::uint64_t within) { return p.need <= within; };
    std::uint64_t working = 0, whole = 0;
    for (const SizedPicture& p : pictures)
        if (counted(p, room)) {
            working = std::max(working, p.need);
            whole = need::add(whole, keptBytes(p));
        }
    if (need::add(whole, working) <= room)
        return plan;
    plan.fitsWhole = false;

    // What every picture from i on keeps at its size within the box.
    std::vector<std::uint64_t> later(pictures.size() + 1, 0);
    working = 0;
    for (std::size_t i = pictures.size(); i-- > 0;) {
        const bool in = counted(pictures[i], reducedRoom);
        if (in)
            working = std::max(working, pictures[i].need);
        later[i] = need::add(later[i + 1], in ? keptBytes(pictures[i], box) : 0);
    }
    const std::uint64_t usable = reducedRoom - std::min(reducedRoom, working);
    std::uint64_t held = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const SizedPicture& p = pictures[i];
        if (!counted(p, reducedRoom))
            continue;
        if (!reducesWithin(p, box)) {
            held = need::add(held, keptBytes(p));
            continue;
        }
        if (need::add(need::add(held, keptBytes(p)), later[i + 1]) <= usable) {
            held = need::add(held, keptBytes(p));
            plan.wholeRoom[i] = need::add(need::add(keptBytes(p), later[i + 1]), working);
            continue;
        }
        plan.reduced[i] = true;
        ++plan.reducedCount;
        held = need::add(held, keptBytes(p, box));
    }
    return plan;
}
