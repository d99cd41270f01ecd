// The colour planes a load makes ready ahead of its decoders: the same
// pixels with them as without, on one worker and on eight; a buffer taken
// only by a picture of its own size, the others decoded into fresh ones;
// and nothing of them left once the pictures refused, stopped or of
// another size are known. A program of its own, without a display.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <wx/ffile.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "catalogue/foreignfolders.h"
#include "drawnpictures.h"
#include "load/decodecore.h"
#include "load/holding.h"
#include "load/parallelload.h"
#include "load/photorecord.h"
#include "load/planesahead.h"
#include "load/readcatalogue.h"
#include "memory/budget.h"
#include "picture/handlers.h"
#include "picture/hugepages.h"

namespace {

std::string catalogueIn(const Folder& folder, const std::vector<wxString>& images)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>";
    for (std::size_t i = 0; i < images.size(); ++i)
        xml += "<photo><nom>photo " + std::to_string(i) + "</nom><img>" + images[i].ToStdString() + "</img></photo>";
    xml += "</photos>";
    std::string path = folder.path.ToStdString() + "/photos.xml";
    wxFFile out(path, "w");
    out.Write(xml);
    return path;
}

// Room for everything: the test asks nothing of the machine's memory.
MemoryRoom plenty()
{
    MemoryRoom room;
    room.cgroup = std::uint64_t{64} << 30;
    room.physical = std::uint64_t{64} << 30;
    return room;
}

PlanesAheadCounts since(const PlanesAheadCounts& before)
{
    const PlanesAheadCounts now = planesAheadCounts();
    return {now.made - before.made, now.taken - before.taken, now.released - before.released};
}

// The pictures the tests load: JPEGs of noise whose colour takes 9 and
// 12 MB, a PNG whose alpha is a plane of its own, a picture too small for
// a buffer of its own.
struct Pictures
{
    Folder folder{"/tmp/planesahead-test-XXXXXX"};
    std::vector<wxString> files;
    std::size_t large = 0;   // how many take a buffer made ahead
};

void draw(Pictures& p)
{
    const std::string noise = " xc: +noise Random -quality 90";
    for (int i = 0; i < 5; ++i)
        p.files.push_back(drawn(p.folder, "n" + std::to_string(i) + ".jpg",
                                std::string("-size ") + (i % 2 ? "2000x1500" : "2000x2000") + noise));
    p.files.push_back(drawn(p.folder, "small.jpg", "-size 300x200" + noise));
    p.files.push_back(drawn(p.folder, "alpha.png",
                            "-size 1800x1800 xc: +noise Random \\( -size 1800x1800 xc: +noise Random "
                            "-colorspace gray \\) -alpha off -compose copy_opacity -composite"));
    p.large = 6;   // the five JPEGs and the PNG's colour
}

}

// Every picture of a catalogue held whole is the same, pixel for pixel,
// with the planes made ahead and without, on one worker and on eight; with
// them, every large colour plane is copied into its own buffer and none is
// left over (a build where free() is not the C library's makes none).
TEST(PlanesAhead, ThePicturesAreTheSameWithAndWithoutThemOnOneAndEightWorkers)
{
    Pictures p;
    draw(p);
    for (const wxString& f : p.files)
        ASSERT_FALSE(f.empty());
    const std::string catalogue = catalogueIn(p.folder, p.files);
    const bool made = PlanesAhead::wanted();
    for (const std::size_t workers : {1, 8}) {
        std::vector<Catalogue> loads;
        for (const bool ahead : {false, true}) {
            setBackingAhead(ahead);
            MemoryBudget budget;
            budget.setSource(plenty);
            const PlanesAheadCounts before = planesAheadCounts();
            loads.emplace_back();
            ASSERT_TRUE(readCatalogue(catalogue, loads.back(), workers, budget));
            const PlanesAheadCounts used = since(before);
            const std::size_t want = ahead && made ? p.large : 0;
            EXPECT_EQ(used.made, want) << workers << (ahead ? " ahead" : " fresh");
            EXPECT_EQ(used.taken, want) << workers << (ahead ? " ahead" : " fresh");
            EXPECT_EQ(used.released, 0u) << workers << (ahead ? " ahead" : " fresh");
        }
        setBackingAhead(true);
        ASSERT_EQ(loads[0].size(), p.files.size());
        ASSERT_EQ(loads[1].size(), p.files.size());
        for (std::size_t i = 0; i < p.files.size(); ++i) {
            const wxImage want = decodedHere(p.files[i]);
            EXPECT_TRUE(samePixels(loads[0][i]->image, want)) << workers << " fresh " << p.files[i];
            EXPECT_TRUE(samePixels(loads[1][i]->image, want)) << workers << " ahead " << p.files[i];
        }
    }
}

// Pictures whose plan names another size than they decode at (a header
// that lies, a file changed since it was read) are copied into fresh
// buffers and theirs are unmapped; those of the right size take theirs.
TEST(PlanesAhead, APlaneOfAnotherSizeTakesAFreshBufferAndTheOneMadeForItGoes)
{
    if (!PlanesAhead::wanted())
        GTEST_SKIP() << "free() is not the C library's here: no planes are made ahead";
    Pictures p;
    draw(p);
    std::vector<wxString> paths;
    std::vector<PlannedHold> holds(p.files.size());
    for (std::size_t i = 0; i < p.files.size(); ++i) {
        ASSERT_FALSE(p.files[i].empty());
        paths.emplace_back(p.files[i]);
        const wxImage want = decodedHere(p.files[i]);
        const std::uint64_t plane = std::uint64_t(want.GetWidth()) * std::uint64_t(want.GetHeight()) * 3;
        // Every other one a few bytes, or a whole row, off.
        holds[i].plane = i % 2 == 0 ? plane : i % 4 == 1 ? plane + 3 : plane - 6000;
    }
    const ForeignFolders foreign;
    MemoryBudget budget;
    budget.setSource(plenty);
    const PlanesAheadCounts before = planesAheadCounts();
    {
        ParallelDecoder decoder(paths, foreign, 3, budget, holds);
        for (std::size_t i = 0; i < p.files.size(); ++i) {
            const std::unique_ptr<DecodedPicture> got = decoder.take(i);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->outcome, PictureLoad::decoded) << p.files[i];
            EXPECT_TRUE(samePixels(got->image, decodedHere(p.files[i]))) << p.files[i];
        }
    }
    // Of the six large planes, those at 0, 2 and 4 have their size (the
    // small picture at 5 has none made; the PNG at 6 is of its size).
    const PlanesAheadCounts used = since(before);
    EXPECT_EQ(used.made, 6u);
    EXPECT_EQ(used.taken, 3u + 1u);
    EXPECT_EQ(used.released, 2u);
}

// What no picture takes is unmapped: the pictures refused for memory once
// the plan was made (the room it read has gone), and those after a stop.
TEST(PlanesAhead, WhatNoPictureTakesIsReleased)
{
    if (!PlanesAhead::wanted())
        GTEST_SKIP() << "free() is not the C library's here: no planes are made ahead";
    Pictures p;
    draw(p);
    const std::string catalogue = catalogueIn(p.folder, p.files);
    {
        // Room for the catalogue's text and the plan (the first two
        // readings), none for any picture after; a clock that moves a
        // second a question, so that each picture reads the figures anew.
        std::atomic<int> reads{0};
        MemoryBudget budget;
        budget.setSource([&reads] {
            MemoryRoom room = plenty();
            if (reads++ > 1)
                room.cgroup = MemoryBudget::reserve.memory;
            return room;
        });
        std::atomic<long> seconds{0};
        budget.setClock([&seconds] { return MemoryBudget::Clock::time_point(std::chrono::seconds(++seconds)); });
        const PlanesAheadCounts before = planesAheadCounts();
        Catalogue loaded;
        ASSERT_TRUE(readCatalogue(catalogue, loaded, 4, budget));
        const PlanesAheadCounts used = since(before);
        EXPECT_EQ(used.made, p.large);
        EXPECT_EQ(used.taken, 0u);
        EXPECT_EQ(used.released, p.large);
        for (const auto& photo : loaded)
            EXPECT_FALSE(photo->image.IsOk());
    }
    {
        // Stopped at the second photo.
        MemoryBudget budget;
        budget.setSource(plenty);
        const PlanesAheadCounts before = planesAheadCounts();
        Catalogue loaded;
        ASSERT_TRUE(readCatalogue(catalogue, loaded, 2, budget,
                                  [](std::size_t done, std::size_t, const wxString&) { return done < 1; }));
        const PlanesAheadCounts used = since(before);
        EXPECT_EQ(used.made, p.large);
        EXPECT_EQ(used.taken + used.released, p.large);
        EXPECT_LT(used.taken, p.large);
        // Each large picture kept took its own; the PNG, never begun, did not.
        ASSERT_EQ(loaded.size(), p.files.size());
        std::size_t kept = 0;
        for (const std::size_t i : {0, 1, 2, 3, 4, 6})
            kept += loaded[i]->image.IsOk() ? 1 : 0;
        EXPECT_EQ(used.taken, kept);
        EXPECT_FALSE(loaded[6]->image.IsOk());
    }
}

// The buffers themselves: each starts its block on a 2 MB boundary, as a
// fresh picture buffer does, is taken once and only for its own size, and
// is released by free() alone; what is held is told until taken or let go.
TEST(PlanesAhead, EachBufferIsAFreeableBlockOfItsOwnTakenOnceForItsSize)
{
    if (!PlanesAhead::wanted())
        GTEST_SKIP() << "free() is not the C library's here: no planes are made ahead";
    const std::size_t mb = std::size_t{1} << 20;
    MemoryBudget budget;
    PlanesAhead planes({9 * mb, 0, 4 * mb, 12 * mb + 5, 20 * mb}, budget, 1);
    ASSERT_TRUE(planes.any());
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto blockOf = [page](std::size_t bytes) { return (bytes + mappedBlockHeader + page - 1) / page * page; };
    EXPECT_EQ(planes.heldBytes(), blockOf(9 * mb) + blockOf(12 * mb + 5) + blockOf(20 * mb));
    EXPECT_EQ(planes.take(1, 4 * mb), nullptr);   // none made: too small, or none planned
    EXPECT_EQ(planes.take(2, 4 * mb), nullptr);
    EXPECT_EQ(planes.take(3, 12 * mb), nullptr);   // not its size
    unsigned char* first = planes.take(0, 9 * mb);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first - mappedBlockHeader) % (2 * mb), 0u);
    EXPECT_EQ(planes.take(0, 9 * mb), nullptr);   // once
    std::memset(first, 0x5a, 9 * mb);
    unsigned char* third = planes.take(3, 12 * mb + 5);
    ASSERT_NE(third, nullptr);
    std::memset(third, 0xa5, 12 * mb + 5);
    EXPECT_EQ(first[9 * mb - 1], 0x5a);   // neither overlaps the other
    EXPECT_EQ(planes.heldBytes(), blockOf(20 * mb));
    planes.release(4);
    EXPECT_EQ(planes.heldBytes(), 0u);
    EXPECT_EQ(planes.backedBytes(), 0u);
    EXPECT_EQ(planes.take(4, 20 * mb), nullptr);
    std::free(first);
    std::free(third);
}

// Several threads back the blocks together: each part once, so that what
// is told as backed ends exactly at what is held, and every block is still
// its picture's own. Threads as the cores the decoders leave free allow.
TEST(PlanesAhead, SeveralThreadsBackEachPartOnce)
{
    if (!PlanesAhead::wanted())
        GTEST_SKIP() << "free() is not the C library's here: no planes are made ahead";
    const std::size_t mb = std::size_t{1} << 20;
    MemoryBudget budget;
    const std::vector<std::uint64_t> sizes{9 * mb, 12 * mb + 5, 20 * mb, 9 * mb, 30 * mb};
    PlanesAhead planes(sizes, budget, sizes.size(), 3);
    ASSERT_TRUE(planes.any());
    planes.begun(0);
    // Backing ends on its own; a kernel without the call backs nothing.
    std::uint64_t backed = 0;
    for (int i = 0; i < 12000 && (backed = planes.backedBytes()) < planes.heldBytes(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (backed == 0)
        GTEST_SKIP() << "the kernel backs nothing ahead (no MADV_POPULATE_WRITE)";
    EXPECT_EQ(backed, planes.heldBytes());
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        unsigned char* p = planes.take(i, std::size_t(sizes[i]));
        ASSERT_NE(p, nullptr) << i;
        // Every page of the block is in memory before anything writes it.
        const std::size_t pages = (std::size_t(sizes[i]) + mappedBlockHeader + page - 1) / page;
        std::vector<unsigned char> in(pages);
        ASSERT_EQ(mincore(p - mappedBlockHeader, pages * page, in.data()), 0);
        std::size_t resident = 0;
        for (unsigned char c : in)
            resident += c & 1;
        EXPECT_EQ(resident, pages) << i;
        std::memset(p, int(i), std::size_t(sizes[i]));
        EXPECT_EQ(p[0], i);
        std::free(p);
    }
    EXPECT_EQ(planes.heldBytes(), 0u);
    EXPECT_EQ(planes.backedBytes(), 0u);

    const struct
    {
        std::size_t cores, decoding, threads;
    } cases[] = {{15, 8, 4}, {11, 8, 3}, {8, 8, 1}, {7, 8, 1}, {2, 1, 1}, {1, 1, 1}, {16, 1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(backingThreadsFor(c.cores, c.decoding), c.threads) << c.cores << " cores, " << c.decoding;
}

// The budget gives back to the system's figures what is held ahead,
// which each picture's grant counts again: memory for what is backed,
// address space for what is mapped; a limit that does not apply stays so.
TEST(PlanesAhead, TheBudgetCountsWhatIsHeldAheadOnce)
{
    MemoryRoom room;
    room.system = 1000;
    room.addressSpace = 5000;
    const MemoryRoom back = givenBack(room, 300, 200);
    EXPECT_EQ(back.system, 1200u);
    EXPECT_EQ(back.cgroup, MemoryRoom::unlimited);
    EXPECT_EQ(back.addressSpace, 5300u);
    room.cgroup = MemoryRoom::unlimited - 10;
    EXPECT_EQ(givenBack(room, 0, 200).cgroup, MemoryRoom::unlimited - 1);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer init(argc, argv);
    if (!init.IsOk())
        return 2;
    registerImageHandlers();
    wxLog::SetActiveTarget(nullptr);
    return RUN_ALL_TESTS();
}
