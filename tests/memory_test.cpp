// The memory decision and the picture headers it reads, without a display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loadprogress.h"
#include "memory/budget.h"
#include "picture/size/libraryneed.h"
#include "picture/size/picturelimit.h"

#include <zlib.h>

namespace {

constexpr uint64_t MB = uint64_t{1} << 20;
constexpr uint64_t none = MemoryRoom::unlimited;

TEST(MemoryDecision, APictureFitsOnlyWithTheReserveLeftUnderEveryLimit)
{
    const struct
    {
        const char* what;
        MemoryRoom room;
        uint64_t need;
        MemoryReserve reserve;
        bool fits;
    } cases[] = {
        {"no limit at all", {}, 7000 * MB, {64 * MB, 256 * MB}, true},
        {"the largest need under no limit", {}, none, {0, 0}, true},
        {"exactly the need and the reserve", {1000 * MB, none, none}, 936 * MB, {64 * MB, 256 * MB},
         true},
        {"a byte short", {1000 * MB, none, none}, 936 * MB + 1, {64 * MB, 256 * MB}, false},
        {"the cgroup is the tightest", {8000 * MB, 140 * MB, none}, 84 * MB, {64 * MB, 256 * MB},
         false},
        {"the cgroup leaves enough", {8000 * MB, 150 * MB, none}, 84 * MB, {64 * MB, 256 * MB},
         true},
        {"the address space keeps its own reserve", {8000 * MB, 4000 * MB, 300 * MB}, 84 * MB,
         {64 * MB, 256 * MB}, false},
        {"the address space leaves enough", {8000 * MB, 4000 * MB, 341 * MB}, 84 * MB,
         {64 * MB, 256 * MB}, true},
        {"less memory than its reserve", {50 * MB, none, none}, 0, {64 * MB, 0}, false},
        {"no room", {0, 0, 0}, 0, {0, 0}, true},
        {"no room, a byte needed", {0, none, none}, 1, {0, 0}, false},
        {"a need beyond any room", {none - 1, none, none}, none, {0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureFits(c.room, c.need, c.reserve), c.fits) << c.what;
}

TEST(MemoryReserveTest, WithNoLimitTheDesktopKeepsAGigabyteOrATenth)
{
    const MemoryReserve base = MemoryBudget::reserve;
    const uint64_t GB = uint64_t{1} << 30;
    const struct
    {
        const char* what;
        MemoryRoom room;
        uint64_t kept;
    } cases[] = {
        {"no limit, 24 GB machine", {20 * GB, none, none, 24 * GB}, 24 * GB / 10},
        {"no limit, 4 GB machine", {2 * GB, none, none, 4 * GB}, GB},
        {"no limit, exactly 10 GB", {2 * GB, none, none, 10 * GB}, GB},
        {"no limit, machine unknown", {2 * GB, none, none, 0}, GB},
        {"under a cgroup limit", {20 * GB, 3 * GB, none, 24 * GB}, base.memory},
        {"under an address-space limit", {20 * GB, none, 3 * GB, 24 * GB}, base.memory},
    };
    for (const auto& c : cases) {
        const MemoryReserve r = reserveIn(c.room, base);
        EXPECT_EQ(r.memory, c.kept) << c.what;
        EXPECT_EQ(r.addressSpace, base.addressSpace) << c.what;
    }
}

TEST(MemoryReserveTest, TheBudgetKeepsItWhenNoLimitIsSet)
{
    const uint64_t GB = uint64_t{1} << 30;
    MemoryRoom room{3 * GB, none, none, 32 * GB};   // a tenth: 3.2 GB kept
    MemoryBudget& budget = MemoryBudget::process();
    const MemoryBudget::Source previous = budget.setSource([&room] { return room; });
    EXPECT_FALSE(budget.admit(MB));
    room.system = 4 * GB;
    const uint64_t left = 4 * GB - 32 * GB / 10;
    budget.setSource([&room] { return room; });   // read afresh
    EXPECT_FALSE(budget.admit(left + 1));
    budget.setSource([&room] { return room; });
    EXPECT_TRUE(budget.admit(left));
    // The same free memory under a cgroup limit: only the process's reserve.
    room = {4 * GB, 4 * GB, none, 32 * GB};
    budget.setSource([&room] { return room; });
    EXPECT_TRUE(budget.admit(4 * GB - MemoryBudget::reserve.memory));
    budget.setSource(previous);
}

// A budget fed by the test: the room it is told, and how often it asks.
struct FakeRoom
{
    MemoryRoom room;
    int reads = 0;
};

TEST(MemoryBudgetTest, CountsWhatItLetThroughUntilTheFiguresAreReadAgain)
{
    FakeRoom fake;
    const uint64_t kept = MemoryBudget::reserve.memory;
    fake.room.cgroup = kept + 100 * MB;
    MemoryBudget& budget = MemoryBudget::process();
    const MemoryBudget::Source previous = budget.setSource([&fake] {
        ++fake.reads;
        return fake.room;
    });
    // The room does not shrink by itself here: the budget reads it again
    // whenever what it let through brings it near the picture's need.
    EXPECT_TRUE(budget.admit(60 * MB));
    EXPECT_TRUE(budget.admit(60 * MB));
    EXPECT_GE(fake.reads, 2);
    fake.room.cgroup = kept + 50 * MB;   // the pictures now hold the memory
    EXPECT_FALSE(budget.admit(60 * MB));
    EXPECT_TRUE(budget.admit(40 * MB));                    // a smaller one still fits
    fake.room.cgroup = none;
    fake.room.addressSpace = MemoryBudget::reserve.addressSpace - 1;
    EXPECT_FALSE(budget.admit(0));

    // With room to spare, most pictures are admitted without a reading.
    fake.room = MemoryRoom{};
    fake.room.system = 16000 * MB;
    budget.setSource([&fake] {
        ++fake.reads;
        return fake.room;
    });
    fake.reads = 0;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(budget.admit(MB));
    EXPECT_LT(fake.reads, 20);
    budget.setSource(previous);
}

TEST(MemoryBudgetTest, TheSystemsFiguresAreThere)
{
    const MemoryRoom room = systemMemoryRoom();
    EXPECT_GT(room.system, 0u);
    EXPECT_NE(room.system, none);   // /proc/meminfo is always there on Linux
}

std::vector<unsigned char> bytes(std::initializer_list<int> values)
{
    std::vector<unsigned char> b;
    for (int v : values)
        b.push_back(static_cast<unsigned char>(v));
    return b;
}

void append(std::vector<unsigned char>& to, const std::vector<unsigned char>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

void append(std::vector<unsigned char>& to, const std::string& text)
{
    to.insert(to.end(), text.begin(), text.end());
}

std::vector<unsigned char> le16(unsigned v) { return bytes({int(v & 255), int(v >> 8 & 255)}); }
std::vector<unsigned char> le32(uint32_t v)
{
    return bytes({int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)});
}
std::vector<unsigned char> be16(unsigned v) { return bytes({int(v >> 8 & 255), int(v & 255)}); }
std::vector<unsigned char> be32(uint32_t v)
{
    return bytes({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)});
}

// A JPEG's start: an APP segment (and fill bytes) before the frame header,
// then the header of its first scan, which holds `inScan` of its components
// (all when 0); each component sampled 2 x 2 for the first with `subsampled`.
std::vector<unsigned char> jpeg(int sof, unsigned w, unsigned h, int components,
                                bool subsampled = true, int inScan = 0)
{
    std::vector<unsigned char> b = bytes({0xFF, 0xD8, 0xFF, 0xE0});
    append(b, be16(16));
    append(b, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    append(b, bytes({0xFF, 0xFF, 0xFF, sof}));
    append(b, be16(8 + 3 * components));
    b.push_back(8);
    append(b, be16(h));
    append(b, be16(w));
    b.push_back(static_cast<unsigned char>(components));
    for (int c = 0; c < components; ++c)
        append(b, bytes({c + 1, c == 0 && subsampled ? 0x22 : 0x11, 0}));
    const int scanned = inScan == 0 ? components : inScan;
    append(b, bytes({0xFF, 0xDA}));
    append(b, be16(6 + 2 * scanned));
    b.push_back(static_cast<unsigned char>(scanned));
    for (int c = 0; c < scanned; ++c)
        append(b, bytes({c + 1, 0}));
    const bool progressive = sof == 0xC2;
    append(b, bytes({0, progressive ? 0 : 63, 0}));
    return b;
}

// A PNG's signature, IHDR (its checksum wrong with `badCrc`) and the start
// of its data.
std::vector<unsigned char> png(uint32_t w, uint32_t h, bool badCrc = false)
{
    std::vector<unsigned char> b = bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10});
    append(b, be32(13));
    std::vector<unsigned char> chunk;
    append(chunk, std::string("IHDR"));
    append(chunk, be32(w));
    append(chunk, be32(h));
    append(chunk, bytes({8, 6, 0, 0, 0}));
    append(b, chunk);
    append(b, be32(uint32_t(crc32(0, chunk.data(), uInt(chunk.size()))) ^ (badCrc ? 1u : 0u)));
    append(b, be32(2));
    append(b, std::string("IDAT\x78\x9c", 6));
    return b;
}

// A TIFF whose first directory lies past the first 64 KB, as some writers
// put it after the pixels; `big` writes it big-endian.
std::vector<unsigned char> tiff(bool big, uint32_t w, uint32_t h)
{
    auto u16 = [big](unsigned v) { return big ? be16(v) : le16(v); };
    auto u32 = [big](uint32_t v) { return big ? be32(v) : le32(v); };
    std::vector<unsigned char> b;
    append(b, big ? std::string("MM\0*", 4) : std::string("II*\0", 4));
    const uint32_t dir = 70000;
    append(b, u32(dir));
    b.resize(dir, 0);
    append(b, u16(8));
    auto entry = [&](unsigned tag, unsigned type, uint32_t value) {
        append(b, u16(tag));
        append(b, u16(type));
        append(b, u32(1));
        if (type == 3) {
            append(b, u16(value));
            append(b, u16(0));
        } else {
            append(b, u32(value));
        }
    };
    entry(256, 4, w);   // LONG
    entry(257, 3, h);   // SHORT
    entry(258, 3, 8);
    entry(262, 3, 2);   // RGB
    entry(273, 4, 8);   // the strip's offset and length, past the file's end
    entry(277, 3, 3);
    entry(278, 3, h);   // one strip: all the raw pixels at once
    entry(279, 4, 3 * w * h);
    append(b, u32(0));
    return b;
}

// A little-endian BigTIFF: 64-bit offsets and counts, entries of 20 bytes;
// its sizes as LONG8, which only BigTIFF has.
std::vector<unsigned char> bigTiff(uint64_t w, uint64_t h)
{
    auto u64 = [](uint64_t v) {
        std::vector<unsigned char> b;
        b.reserve(8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return b;
    };
    std::vector<unsigned char> b;
    append(b, std::string("II+\0", 4));
    append(b, le16(8));
    append(b, le16(0));
    append(b, u64(16));
    append(b, u64(8));
    auto entry = [&](unsigned tag, unsigned type, uint64_t value) {
        append(b, le16(tag));
        append(b, le16(type));
        append(b, u64(1));
        append(b, u64(value));
    };
    entry(256, 16, w);   // LONG8
    entry(257, 16, h);
    entry(258, 3, 8);
    entry(262, 3, 2);
    entry(273, 16, 200);
    entry(277, 3, 3);
    entry(278, 3, 16);
    entry(279, 16, 3 * w * 16);
    append(b, u64(0));
    return b;
}

std::vector<unsigned char> text(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

std::vector<unsigned char> truncated(std::vector<unsigned char> b, size_t keep)
{
    b.resize(std::min(b.size(), keep));
    return b;
}

// The libraries under the framework's handlers read the header they then
// decode: the size, and the need of what they hold while decoding.
TEST(LibraryNeed, EachLibraryGivesTheSizeItWillDecode)
{
    const struct
    {
        const char* what;
        wxBitmapType type;
        std::vector<unsigned char> file;
        uint32_t width, height;
        uint64_t least;   // bytes of the need, at least; at most 4 MB more (rows, tables)
    } cases[] = {
        {"baseline JPEG after APP0 and fill bytes", wxBITMAP_TYPE_JPEG, jpeg(0xC0, 4000, 3000, 3),
         4000, 3000, uint64_t{12000000} * 7},
        // Every coefficient held: 2 bytes each of 3 full components.
        {"progressive JPEG", wxBITMAP_TYPE_JPEG, jpeg(0xC2, 6000, 4000, 3, false), 6000, 4000,
         uint64_t{24000000} * 9},
        {"baseline JPEG of a scan per component", wxBITMAP_TYPE_JPEG,
         jpeg(0xC0, 6000, 4000, 3, false, 1), 6000, 4000, uint64_t{24000000} * 9},
        {"JPEG of libjpeg's largest size", wxBITMAP_TYPE_JPEG, jpeg(0xC1, 65500, 65500, 1), 65500,
         65500, uint64_t{65500} * 65500 * 7},
        {"JPEG beyond it", wxBITMAP_TYPE_JPEG, jpeg(0xC1, 65501, 100, 1), 0, 0, MB},
        {"JPEG whose height comes later (DNL)", wxBITMAP_TYPE_JPEG, jpeg(0xC0, 640, 0, 3), 0, 0, MB},
        {"JPEG cut in its frame header", wxBITMAP_TYPE_JPEG,
         truncated(jpeg(0xC0, 640, 480, 3), 26), 0, 0, MB},
        {"JPEG with image data before any frame", wxBITMAP_TYPE_JPEG,
         bytes({0xFF, 0xD8, 0xFF, 0xDA, 0, 2}), 0, 0, MB},
        {"not a JPEG", wxBITMAP_TYPE_JPEG, text("GIF89a"), 0, 0, MB},
        {"an empty file", wxBITMAP_TYPE_JPEG, {}, 0, 0, MB},
        {"PNG", wxBITMAP_TYPE_PNG, png(4000, 3000), 4000, 3000, uint64_t{12000000} * 8},
        {"PNG claiming 60000 x 60000", wxBITMAP_TYPE_PNG, png(60000, 60000), 60000, 60000,
         uint64_t{3600000000} * 8},
        {"PNG beyond libpng's limit", wxBITMAP_TYPE_PNG, png(1000001, 1), 0, 0, MB},
        {"PNG whose IHDR fails its checksum", wxBITMAP_TYPE_PNG, png(4000, 3000, true), 0, 0, MB},
        {"PNG cut in IHDR", wxBITMAP_TYPE_PNG, truncated(png(4000, 3000), 20), 0, 0, MB},
        {"PNG of width 0", wxBITMAP_TYPE_PNG, png(0, 3000), 0, 0, MB},
        // A raster of 4 bytes a pixel and the picture; libtiff reads the
        // one uncompressed strip in pieces of a few rows.
        {"little-endian TIFF, directory past 64 KB", wxBITMAP_TYPE_TIFF, tiff(false, 5000, 3000),
         5000, 3000, uint64_t{15000000} * 7 + 4 * MB},
        {"big-endian TIFF", wxBITMAP_TYPE_TIFF, tiff(true, 1234, 567), 1234, 567,
         uint64_t{1234} * 567 * 7 + 4 * MB},
        {"BigTIFF", wxBITMAP_TYPE_TIFF, bigTiff(3000, 2000), 3000, 2000, uint64_t{6000000} * 7 + 4 * MB},
        {"TIFF whose directory lies past its end", wxBITMAP_TYPE_TIFF,
         truncated(tiff(false, 5000, 3000), 70010), 0, 0, MB},
    };
    for (const auto& c : cases) {
        const MemorySource source(c.file.data(), c.file.size());
        DecodeNeed n;
        ASSERT_TRUE(libraryNeed(c.type, source, c.file.size(), n)) << c.what;
        EXPECT_EQ(n.width, c.width) << c.what;
        EXPECT_EQ(n.height, c.height) << c.what;
        EXPECT_GE(n.bytes, c.least) << c.what;
        EXPECT_LE(n.bytes, c.least + 4 * MB) << c.what;
    }
    DecodeNeed n;
    EXPECT_FALSE(libraryNeed(wxBITMAP_TYPE_BMP, MemorySource(nullptr, 0), 0, n));
}

// wxImage::Create sizes its data in int: 3 bytes a pixel within INT_MAX.
TEST(FrameworkPicture, HoldsWhatItsIntArithmeticCanSize)
{
    const struct
    {
        uint64_t width, height;
        bool holds;
    } cases[] = {
        {26754, 26754, true},  {26755, 26755, false}, {26000, 27000, true}, {27000, 27000, false},
        {40000, 30000, false}, {1, 715827882, true},  {1, 715827883, false}, {715827882, 1, true},
        {715827883, 1, false}, {0, 10, false},        {10, 0, false},       {1, 1, true},
        {uint64_t{1} << 32, 1, false}, {uint64_t{1} << 40, uint64_t{1} << 40, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frameworkCanHold(c.width, c.height), c.holds) << c.width << " x " << c.height;
}

TEST(TimeLeft, SaysAboutHowLongInFrench)
{
    const struct
    {
        double seconds;
        const wchar_t* text;
    } cases[] = {
        {0.2, L"environ 1 s restante"},          {1.4, L"environ 1 s restante"},
        {7.6, L"environ 8 s restantes"},         {21, L"environ 20 s restantes"},
        {58, L"environ 1 min restante"},          {61, L"environ 1 min restante"},
        {150, L"environ 3 min restantes"},       {3000, L"environ 50 min restantes"},
        {3600, L"environ 1 h restante"},         {5400, L"environ 1 h 30 min restantes"},
        {7200, L"environ 2 h restantes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadProgress::timeLeftText(c.seconds), wxString(c.text)) << c.seconds;
}

}
