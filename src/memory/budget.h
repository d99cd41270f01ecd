#ifndef PHOTOVIEWER_MEMORY_BUDGET_H
#define PHOTOVIEWER_MEMORY_BUDGET_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>

// How much more memory the process can have, in bytes, by each of the
// three limits that may stop it; `unlimited` where a limit does not apply.
struct MemoryRoom
{
    static constexpr uint64_t unlimited = std::numeric_limits<uint64_t>::max();

    uint64_t system = unlimited;        // the system's available memory
    uint64_t cgroup = unlimited;        // its control group's limit less its use
    uint64_t addressSpace = unlimited;  // its address-space limit less its size
    uint64_t physical = 0;              // the machine's memory (MemTotal); 0 when unknown

    uint64_t least() const;
    // Whether a limit of the process's own (its cgroup's, its address
    // space's) applies, rather than only what the system has free.
    bool limited() const { return cgroup != unlimited || addressSpace != unlimited; }
};

// What is kept for everything but the pictures: of memory (the system's and
// the cgroup's figures) and of address space.
struct MemoryReserve
{
    uint64_t memory;
    uint64_t addressSpace;
};

// The reserve kept in `room`: under a limit of the process's own, `base`;
// with none, the process would take the machine's free memory down to that
// reserve and leave the rest of the desktop nothing, so of memory at least
// max(1 GiB, 10 % of the machine's memory) is kept, and a quarter of it
// when the catalogue is held `partlyReduced` (some pictures at the screen's
// size): that load takes all the room it is given, for as long as it runs.
MemoryReserve reserveIn(const MemoryRoom& room, const MemoryReserve& base, bool partlyReduced = false);

// What pictures may still take in `room` with `reserve` kept: the least of
// its memory and address-space figures beyond their reserves.
uint64_t roomLeft(const MemoryRoom& room, const MemoryReserve& reserve);

// Whether a picture that needs `need` bytes may be decoded in `room` and
// still leave the reserve for everything else.
bool pictureFits(const MemoryRoom& room, uint64_t need, const MemoryReserve& reserve);

// `room` with `mapped` bytes of address space and `backed` bytes of memory
// given back, that the process holds for what asks the room: each figure
// that applies grown by them, short of unlimited.
MemoryRoom givenBack(const MemoryRoom& room, uint64_t mapped, uint64_t backed);

// What the process can still have, as the system tells it now: MemAvailable
// from /proc/meminfo (and MemTotal, the machine's memory); the tightest memory limit of its cgroup and the groups
// above it (v2 memory.max less memory.current, v1 memory.limit_in_bytes
// less memory.usage_in_bytes, the inactive file cache of the group counted
// as free since the kernel takes it back before refusing); RLIMIT_AS less
// the process's size from /proc/self/statm.
MemoryRoom systemMemoryRoom();

// The catalogue's decoding budget: asked before each picture is decoded.
// It reads the system's figures at most every 100 ms, and sooner when what
// it has let pictures take since brings the room near the picture's need.
class MemoryBudget
{
public:
    using Source = std::function<MemoryRoom()>;

    // What is kept free for the window system, the windows, the drawing of
    // the shown picture and the log's messages (as measured: see budget.cpp).
    static const MemoryReserve reserve;

    static MemoryBudget& process();

    // Replaces where the figures come from (tests); an empty source is the
    // system's. Returns the previous one.
    Source setSource(Source source);

    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    // Replaces where the time between readings comes from (tests, fuzzers);
    // an empty one is the steady clock. Returns the previous one.
    Now setClock(Now now);

    // Whether a picture of `need` bytes may be decoded; if so it is counted
    // as taken until the figures are next read.
    bool admit(uint64_t need) { return admit(need, need); }
    // The same, and only while `whole` bytes (`need` or more) are free
    // beside what is taken: what the picture and the pictures after it
    // will hold. Only `need` is counted as taken.
    bool admit(uint64_t need, uint64_t whole);

    // Bytes granted to decodings still running, counted as taken when the
    // figures are next read, which show only what they have allocated so
    // far (a load decoding several pictures at once; 0 otherwise).
    void countAsTaken(uint64_t running) { stillRunning = running; }

    // Address space the process has reserved but that no picture can take
    // from: the stacks of a load's worker threads, which a load decoded by
    // the thread that takes it has not, so that the photos left out under an address-space limit do
    // not depend on the thread count. Given back to the figures read.
    void setUncountedAddressSpace(uint64_t bytes) { uncounted = bytes; }

    // Memory the process holds ready for pictures not yet decoded (the
    // load's planes ahead): `mapped` bytes of address space, `backed` of
    // them in memory. The system's figures count it as the process's while
    // each picture's grant counts its own again, so it is given back to
    // them; a source of the tests' own knows nothing of it.
    void setHeldAhead(uint64_t mapped, uint64_t backed)
    {
        held.mapped.store(mapped);
        held.backed.store(backed);
    }

    // The figures as they are now, from the same source (the load's plan).
    MemoryRoom current() { return read(); }

    // Whether the catalogue being loaded is held partly reduced, which
    // keeps more for the desktop (reserveIn).
    void setPartlyReduced(bool reduced) { partlyReduced = reduced; }

private:
    MemoryRoom read();

    Source source;
    Now clock;
    bool haveRoom = false;
    MemoryRoom room;
    uint64_t taken = 0;
    uint64_t stillRunning = 0;
    uint64_t uncounted = 0;
    // Told by the thread that backs the planes, read by the decoding ones;
    // a budget is still copied as its other figures are (a fuzzer's).
    struct HeldAhead
    {
        std::atomic<uint64_t> mapped{0}, backed{0};
        HeldAhead() = default;
        HeldAhead(const HeldAhead& other) : mapped(other.mapped.load()), backed(other.backed.load()) {}
        HeldAhead& operator=(const HeldAhead& other)
        {
            mapped.store(other.mapped.load());
            backed.store(other.backed.load());
            return *this;
        }
    };
    HeldAhead held;
    bool partlyReduced = false;
    Clock::time_point readAt;
};

#endif
