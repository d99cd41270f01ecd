// The number of decoding threads, and the memory check of pictures decoded
// side by side: decided in catalogue order, never granting more than the
// room, never refusing what one at a time would have let through.

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "load/threads.h"
#include "memory/budget.h"
#include "memory/grants.h"

namespace {

constexpr uint64_t MB = uint64_t{1} << 20;

TEST(ThreadCount, ComesFromTheSettingWhenItIsAWholeNumberElseFromTheCores)
{
    const struct
    {
        const char* setting;
        std::size_t cores, expected;
    } cases[] = {
        {nullptr, 15, 15}, {"", 15, 15},   {"1", 15, 1},     {"8", 15, 8},
        {"32", 4, 32},     {"0", 15, 15},  {"-2", 15, 15},   {"8x", 15, 15},
        {" 8", 15, 15},    {"1025", 6, 6}, {"1024", 6, 1024}, {"99999999999999999999", 3, 3},
        {nullptr, 0, 1},   {"abc", 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(threadCountFrom(c.setting, c.cores), c.expected)
            << (c.setting ? c.setting : "(unset)") << " on " << c.cores;
    EXPECT_GE(usableCores(), 1u);
}

TEST(ThreadCount, LeavesTheAddressSpaceToThePicturesUnderALimit)
{
    const MemoryReserve reserve{64 * MB, 512 * MB};
    MemoryRoom room;
    EXPECT_EQ(threadsWithin(15, room, reserve), 15u);   // no limit
    const struct
    {
        uint64_t addressSpace;
        std::size_t wanted, expected;
    } cases[] = {
        {512 * MB, 15, 1},          // nothing beyond the reserve
        {700 * MB, 15, 1},          // 188 MB: one 72 MB thread would take 94 of them
        {512 * MB + 288 * MB, 15, 2},
        {512 * MB + 2160 * MB, 15, 15},
        {512 * MB + 2160 * MB, 4, 4},
        {100 * MB, 1, 1},
        {0, 0, 1},
    };
    for (const auto& c : cases) {
        room.addressSpace = c.addressSpace;
        EXPECT_EQ(threadsWithin(c.wanted, room, reserve), c.expected)
            << (c.addressSpace >> 20) << " MB, " << c.wanted << " wanted";
    }
}

// The budget fed with figures the test moves: what the pictures hold once
// decoded, as the system would show it.
class Grants : public testing::Test
{
protected:
    void SetUp() override
    {
        room.cgroup = MemoryBudget::reserve.memory + 100 * MB;
        previous = MemoryBudget::process().setSource([this] {
            const std::lock_guard<std::mutex> lock(figures);
            return room;
        });
    }
    void TearDown() override { MemoryBudget::process().setSource(previous); }

    void hold(uint64_t bytes)
    {
        const std::lock_guard<std::mutex> lock(figures);
        room.cgroup -= bytes;
    }

    std::mutex figures;
    MemoryRoom room;
    MemoryBudget::Source previous;
    OrderedGrants grants{MemoryBudget::process()};
};

TEST_F(Grants, AreDecidedInTurnWhateverThreadAsksFirst)
{
    // Turn 1 asks first, for more than is left once turn 0 has its share:
    // decided after turn 0, it is refused.
    std::atomic<bool> answered{false};
    auto second = std::async(std::launch::async, [&] {
        const bool granted = grants.admit(1, 50 * MB);
        answered = true;
        return granted;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(answered.load()) << "turn 1 was decided before turn 0";
    EXPECT_TRUE(grants.admit(0, 60 * MB));
    hold(60 * MB);   // turn 0's picture decoded
    grants.finished(60 * MB);
    EXPECT_FALSE(second.get());
    grants.pass(2);   // a picture never sized passes its turn
    EXPECT_TRUE(grants.admit(3, 10 * MB));
}

TEST_F(Grants, WhatRunningDecodingsWereGrantedIsCountedUntilTheyEnd)
{
    // 60 MB granted and not yet allocated: the figures still show 100 MB,
    // but a second 60 MB would not fit beside it.
    ASSERT_TRUE(grants.admit(0, 60 * MB));
    auto second = std::async(std::launch::async, [&] { return grants.admit(1, 60 * MB); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "granted beside a running decoding with no room for both";
    // The first ends holding its pixels: the second is asked again, and is
    // refused as it would be after it one at a time.
    hold(60 * MB);
    grants.finished(60 * MB);
    EXPECT_FALSE(second.get());

    // The pixels given back (their record went): the next fits again.
    hold(static_cast<uint64_t>(-static_cast<int64_t>(60 * MB)));   // a negative amount: 60 MB given back
    EXPECT_TRUE(grants.admit(2, 60 * MB));
    grants.finished(60 * MB);
}

TEST_F(Grants, ARefusalWhileOthersRunWaitsForThemRatherThanLeavingThePictureOut)
{
    ASSERT_TRUE(grants.admit(0, 60 * MB));
    auto second = std::async(std::launch::async, [&] { return grants.admit(1, 60 * MB); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // The first ends having given its memory back (a picture that failed):
    // one at a time the second would fit, and so it does.
    grants.finished(60 * MB);
    EXPECT_TRUE(second.get());
    grants.finished(60 * MB);
}

// A picture planned whole asks for the room of its whole hold beside its
// need: granted whole while it is there; while others decode it waits for
// them, counted at what they were granted, and is then decided as it would
// be one at a time: its need alone, or nothing.
TEST_F(Grants, AWholeHoldIsGrantedWithItsRoomOrDecidedAsOneAtATime)
{
    EXPECT_EQ(grants.admit(0, 30 * MB, 90 * MB), Grant::whole);
    auto second = std::async(std::launch::async, [&] { return grants.admit(1, 20 * MB, 80 * MB); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "decided beside a running decoding counted at its grant";
    hold(10 * MB);   // turn 0 ends holding 10 MB: 90 MB left
    grants.finished(30 * MB);
    EXPECT_EQ(second.get(), Grant::whole);
    hold(20 * MB);   // 70 MB left: not the 95 MB asked, but the need
    grants.finished(20 * MB);
    EXPECT_EQ(grants.admit(2, 20 * MB, 95 * MB), Grant::needOnly);
    hold(5 * MB);
    grants.finished(20 * MB);
    EXPECT_EQ(grants.admit(3, 80 * MB, 90 * MB), Grant::refused);
}

TEST_F(Grants, AThreadsTurnAsksTheGrantsAndEndsItsDecoding)
{
    {
        const GrantTurn turn(grants, 0);
        EXPECT_TRUE(admitPicture(70 * MB));
    }
    // Ended: its 70 MB no longer counted as running (the figures, which
    // never showed them, decide alone).
    {
        const GrantTurn turn(grants, 1);
        EXPECT_TRUE(admitPicture(70 * MB));
    }
    { const GrantTurn unused(grants, 2); }   // passes turn 2
    const GrantTurn turn(grants, 3);
    EXPECT_FALSE(admitPicture(101 * MB));
}

}
