// The plan of a catalogue held partly at the screen's size, and the room it
// may take: arithmetic alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "load/holdplan.h"
#include "memory/budget.h"

namespace {

constexpr uint64_t MB = uint64_t{1} << 20;
constexpr uint64_t GB = uint64_t{1} << 30;

TEST(HeldSize, KeepsTheShapeWithinTheBoxAndNeverEnlarges)
{
    const HoldBox box{1920, 1080};
    const struct
    {
        uint32_t w, h;
        HoldBox want;
    } cases[] = {
        {4000, 3000, {1440, 1080}},     // 12 MP landscape: the height meets the box first
        {3000, 4000, {810, 1080}},      // portrait
        {6000, 1000, {1920, 320}},      // a panorama: the width first
        {1920, 1080, {1920, 1080}},     // the box itself
        {1000, 800, {1000, 800}},       // smaller: as it is
        {1921, 1081, {1919, 1080}},     // a pixel over: the other side rounded (1919.2)
        {3001, 1600, {1920, 1024}},     // 1023.6: rounded up, not truncated
        {100000, 1, {1920, 1}},         // a side never shrinks to nothing
        {1, 100000, {1, 1080}},
        {0, 0, {0, 0}},                 // unsized
    };
    for (const auto& c : cases) {
        const HoldBox held = heldSize(c.w, c.h, box);
        EXPECT_EQ(held.width, c.want.width) << c.w << "x" << c.h;
        EXPECT_EQ(held.height, c.want.height) << c.w << "x" << c.h;
        EXPECT_EQ(reducesWithin({c.w, c.h, 1}, box), c.w != c.want.width || c.h != c.want.height)
            << c.w << "x" << c.h;
    }
    // The box is never smaller than 1920 x 1080, whatever the screens.
    const HoldBox small = holdBoxFor({1280, 1024});
    EXPECT_EQ(small.width, 1920u);
    EXPECT_EQ(small.height, 1080u);
    const HoldBox large = holdBoxFor({2560, 1440});
    EXPECT_EQ(large.width, 2560u);
    EXPECT_EQ(large.height, 1440u);
}

TEST(HeldSize, TheKeptBytesCountTheLargerShapeOfAQuarterTurn)
{
    const HoldBox box{1920, 1080};
    // 4000 x 3000 is held 1440 x 1080 upright, 810 x 1080 turned: the larger.
    EXPECT_EQ(keptBytes({4000, 3000, 84 * MB}), uint64_t{4000} * 3000 * 3);
    EXPECT_EQ(keptBytes({4000, 3000, 84 * MB}, box), uint64_t{1440} * 1080 * 3);
    EXPECT_EQ(keptBytes({3000, 4000, 84 * MB}, box), uint64_t{1440} * 1080 * 3);
    // Not reduced: its own.
    EXPECT_EQ(keptBytes({1000, 800, 6 * MB}, box), uint64_t{1000} * 800 * 3);
    EXPECT_EQ(keptBytes({}, box), 0u);
}

// Catalogues of 12 MP photos (36 MB kept at full size, 4.45 MB within the
// box, 84 MB decoding) and small ones that never reduce.
TEST(HoldPlanTest, FullSizeWhileEveryLaterPictureStillFitsAtTheScreensSize)
{
    const HoldBox box{1920, 1080};
    const SizedPicture big{4000, 3000, 84 * MB}, small{800, 600, 4 * MB}, unsized{};
    const uint64_t full = keptBytes(big), held = keptBytes(big, box);
    const struct
    {
        const char* what;
        std::vector<SizedPicture> pictures;
        uint64_t room, reducedRoom;
        std::string want;   // f: full size, r: reduced
        bool fitsWhole;
    } cases[] = {
        {"all fit with the last decoding beside them", {big, big, big}, 3 * full + 84 * MB,
         3 * full + 84 * MB, "fff", true},
        {"a byte short: the last one only", {big, big, big}, 3 * full + 84 * MB - 1,
         3 * full + 84 * MB - 1, "ffr", false},
        {"room for two at full size and one reduced", {big, big, big, big},
         2 * full + 2 * held + 84 * MB, 2 * full + 2 * held + 84 * MB, "ffrr", false},
        {"room for one", {big, big, big, big}, full + 3 * held + 84 * MB + MB,
         full + 3 * held + 84 * MB + MB, "frrr", false},
        {"not even the copies: all reduced, the rest is the memory check's", {big, big, big},
         84 * MB + held, 84 * MB + held, "rrr", false},
        {"small pictures are never reduced; the later ones count at their own size",
         {big, small, big, small}, 2 * full + 2 * keptBytes(small) + 84 * MB - 1,
         2 * full + 2 * keptBytes(small) + 84 * MB, "ffff", false},
        {"a picture that needs more than the room alone counts for nothing",
         {SizedPicture{16000, 16000, 1800 * MB}, big, big}, 2 * full + 84 * MB, 2 * full + 84 * MB,
         "fff", true},
        {"nor in the tighter room", {big, SizedPicture{16000, 16000, 1800 * MB}, big},
         2 * full + 84 * MB - 1, full + held + 84 * MB, "ffr", false},
        {"the tighter room of a partly reduced catalogue decides", {big, big}, 2 * full + 84 * MB - 1,
         full + held + 84 * MB, "fr", false},
        {"unsized pictures count for nothing", {unsized, big, unsized}, full + 84 * MB,
         full + 84 * MB, "fff", true},
        {"empty", {}, 0, 0, "", true},
    };
    for (const auto& c : cases) {
        const HoldPlan plan = planHolding(c.pictures, box, c.room, c.reducedRoom);
        std::string got;
        size_t count = 0;
        for (bool r : plan.reduced) {
            got += r ? 'r' : 'f';
            count += r ? 1 : 0;
        }
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_EQ(plan.reducedCount, count) << c.what;
        EXPECT_EQ(plan.fitsWhole, c.fitsWhole) << c.what;
    }
}

// The room a picture planned whole asks for at its turn: itself whole,
// every later picture at its size within the box, the largest decoding
// beside them; nothing for the reduced, for those that never reduce, or
// when everything fits whole (nothing is then asked beyond the need).
TEST(HoldPlanTest, APictureHeldWholeAsksForItsRoomAndTheLaterCopiesAtItsTurn)
{
    const HoldBox box{1920, 1080};
    const SizedPicture big{4000, 3000, 84 * MB}, small{800, 600, 4 * MB};
    const uint64_t full = keptBytes(big), held = keptBytes(big, box), tiny = keptBytes(small);
    const struct
    {
        const char* what;
        std::vector<SizedPicture> pictures;
        uint64_t room;
        std::vector<uint64_t> want;
    } cases[] = {
        {"two whole in front of two copies", {big, big, big, big}, 2 * full + 2 * held + 84 * MB,
         {full + 3 * held + 84 * MB, full + 2 * held + 84 * MB, 0, 0}},
        {"a small picture asks nothing and counts at its size behind", {big, small, big},
         full + tiny + held + 84 * MB, {full + tiny + held + 84 * MB, 0, 0}},
        {"everything whole", {big, big}, 2 * full + 84 * MB, {0, 0}},
    };
    for (const auto& c : cases) {
        const HoldPlan plan = planHolding(c.pictures, box, c.room, c.room);
        EXPECT_EQ(plan.wholeRoom, c.want) << c.what;
    }
}

// 830 photos of 12 MP on a machine of 23 GB with 20 GB free: they do not
// fit at full size (29 GB); with a quarter kept for the desktop, the first
// ones are held whole and every later one fits at the screen's size.
TEST(HoldPlanTest, AYearOfPhotosIsHeldWholeInFrontAndReducedBehind)
{
    const HoldBox box{1920, 1080};
    const std::vector<SizedPicture> pictures(830, SizedPicture{4000, 3000, 84 * MB});
    MemoryRoom room;
    room.system = 20 * GB;
    room.physical = 23 * GB;
    const MemoryReserve base{64 * MB, 512 * MB};
    const HoldPlan plan = planHolding(pictures, box, roomLeft(room, reserveIn(room, base)),
                                      roomLeft(room, reserveIn(room, base, true)));
    ASSERT_FALSE(plan.fitsWhole);
    ASSERT_GT(plan.reducedCount, 0u);
    ASSERT_LT(plan.reducedCount, pictures.size());
    const size_t whole = pictures.size() - plan.reducedCount;
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(plan.reduced[i], i >= whole) << i;
    // What it holds leaves a quarter of the machine to the desktop.
    const uint64_t kept = whole * keptBytes(pictures[0]) + plan.reducedCount * keptBytes(pictures[0], box);
    EXPECT_LE(kept + 84 * MB, room.system - room.physical / 4);
    EXPECT_GT(kept + 84 * MB + keptBytes(pictures[0]), room.system - room.physical / 4);
}

TEST(MemoryReserveTest, APartlyReducedCatalogueKeepsAQuarterOfTheMachineWithNoLimit)
{
    const MemoryReserve base{64 * MB, 512 * MB};
    MemoryRoom free;
    free.system = 20 * GB;
    free.physical = 24 * GB;
    EXPECT_EQ(reserveIn(free, base).memory, 24 * GB / 10);
    EXPECT_EQ(reserveIn(free, base, true).memory, 6 * GB);
    EXPECT_EQ(roomLeft(free, reserveIn(free, base, true)), 14 * GB);
    // Under a limit of its own the process takes what the limit gives.
    MemoryRoom limited = free;
    limited.cgroup = 6 * GB;
    EXPECT_EQ(reserveIn(limited, base, true).memory, base.memory);
    EXPECT_EQ(roomLeft(limited, reserveIn(limited, base, true)), 6 * GB - 64 * MB);
    // The address space keeps its own reserve.
    limited.addressSpace = 4 * GB;
    EXPECT_EQ(roomLeft(limited, reserveIn(limited, base, true)), 4 * GB - 512 * MB);
}

}
