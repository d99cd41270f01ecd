#include "load/planesahead.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "load/decodeclient.h"
#include "load/pictureblock.h"
#include "memory/budget.h"
#include "picture/hugepages.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23   // Linux 5.14; older kernels answer EINVAL
#endif

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;
// What one call backs: two huge pages, a few milliseconds of the kernel's
// clearing on this machine, the longest any mapping of another thread
// waits for the address-space lock behind it.
constexpr std::size_t chunk = std::size_t{4} << 20;

std::atomic<bool> backingOn{true};
std::atomic<std::size_t> madeCount{0}, takenCount{0}, releasedCount{0};

std::size_t roundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

}

bool PlanesAhead::wanted()
{
    return backingOn.load() && mappedBlocksFreeable() && !decodingInProcess();
}

std::size_t backingThreadsFor(std::size_t cores, std::size_t decoding)
{
    return cores > decoding ? std::min<std::size_t>(cores - decoding, 4) : 1;
}

PlanesAhead::PlanesAhead(const std::vector<std::uint64_t>& bytes, MemoryBudget& budget, std::size_t ahead,
                         std::size_t backers)
    : budget(budget), ahead(ahead), slots(bytes.size()), limit(ahead)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    // Each block starts on a 2 MB boundary and ends at its last page, as
    // hugePageBuffer's do: the gap to the next boundary is given back, so
    // that no huge page spans two pictures and the last part of each takes
    // small pages rather than 2 MB for a few hundred KB.
    std::size_t span = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] < pictureBlockMinimum || bytes[i] > (std::uint64_t{1} << 40))
            continue;
        slots[i].bytes = std::size_t(bytes[i]);
        slots[i].length = roundUp(slots[i].bytes + mappedBlockHeader, page);
        span += roundUp(slots[i].length, hugePage);
    }
    if (span == 0)
        return;
    void* reserved = mmap(nullptr, span + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        std::fill(slots.begin(), slots.end(), Slot());
        return;   // no room for them together: each picture takes a fresh one
    }
    auto* const base = static_cast<unsigned char*>(reserved);
    const std::size_t lead = (hugePage - reinterpret_cast<std::uintptr_t>(base) % hugePage) % hugePage;
    unsigned char* const start = base + lead;
    // Advised once, gaps included, before they are given back: one call.
    (void)madvise(start, span, MADV_HUGEPAGE);
    if (lead != 0)
        munmap(base, lead);
    if (hugePage - lead != 0)
        munmap(start + span, hugePage - lead);
    unsigned char* at = start;
    for (Slot& s : slots) {
        if (s.length == 0)
            continue;
        s.start = at;
        s.state = State::waiting;
        s.left = s.length;
        const std::size_t whole = roundUp(s.length, hugePage);
        if (whole != s.length)
            munmap(at + s.length, whole - s.length);
        at += whole;
        mapped += s.length;
        madeCount.fetch_add(1);
    }
    const std::lock_guard<std::mutex> lock(mutex);
    tell();
    try {
        for (std::size_t i = 0; i < std::max<std::size_t>(backers, 1); ++i)
            workers.emplace_back(&PlanesAhead::back, this);
    } catch (const std::system_error&) {
        // Fewer threads, or none: unbacked, the buffers are still the
        // pictures' own, and each copy faults its own in as a fresh one
        // would.
    }
}

PlanesAhead::~PlanesAhead()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }
    work.notify_all();
    for (std::thread& w : workers)
        w.join();
    const std::lock_guard<std::mutex> lock(mutex);
    for (Slot& s : slots)
        unmap(s);
    tell();
}

void PlanesAhead::back()
{
    // Behind the decoders and the window's thread: it only does sooner
    // what the copy would do itself.
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), 19);
    std::unique_lock<std::mutex> lock(mutex);
    std::size_t from = 0;   // the slots before it are backed, taken or gone
    for (;;) {
        std::size_t next = from;
        const auto find = [&] {
            while (from < slots.size() &&
                   (slots[from].state != State::waiting || slots[from].left == 0))
                ++from;
            next = from;
            return ending || (next < slots.size() && next < limit);
        };
        work.wait(lock, find);
        if (ending || next >= slots.size())
            break;
        Slot& s = slots[next];
        // Claimed under the lock: another thread takes the part after it.
        const std::size_t part = std::min(chunk, s.left);
        unsigned char* const at = s.start + s.claimed;
        s.claimed += part;
        s.left -= part;
        lock.unlock();
        const bool done = madvise(at, part, MADV_POPULATE_WRITE) == 0;
        lock.lock();
        if (s.state == State::waiting) {
            // A refusal (a kernel without the call, no memory now) leaves
            // the rest of the block to its picture's copy.
            if (!done)
                s.left = 0;
            else {
                s.backed += part;
                backedTotal += part;
            }
            tell();
        }
    }
}

unsigned char* PlanesAhead::take(std::size_t index, std::size_t bytes)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (index >= slots.size() || slots[index].state != State::waiting || slots[index].bytes != bytes)
        return nullptr;
    Slot& s = slots[index];
    s.state = State::taken;
    // Not waited for: a part of it the thread is backing now ends on its
    // own (the thread runs behind every other, and a copy that waited for
    // it would wait behind them all). The call never changes what the
    // memory holds: the picture's free() takes the address-space lock for
    // writing, which waits for a call under way, and a call that comes
    // after it finds the range gone (or, at worst, backs pages of a
    // mapping made there since, which its owner would touch anyway).
    mapped -= s.length;
    backedTotal -= std::min<std::uint64_t>(backedTotal, s.backed);
    tell();
    takenCount.fetch_add(1);
    // No padding before the block, its length, "mapped": what free() reads.
    auto* header = reinterpret_cast<std::size_t*>(s.start);
    header[0] = 0;
    header[1] = s.length | 2;
    return s.start + mappedBlockHeader;
}

void PlanesAhead::release(std::size_t index)
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (index < slots.size())
        unmap(slots[index]);
}

void PlanesAhead::releaseFrom(std::size_t index)
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = index; i < slots.size(); ++i)
        unmap(slots[i]);
}

void PlanesAhead::begun(std::size_t index)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        limit = std::max(limit, index + 1 + ahead);
    }
    work.notify_all();
}

void PlanesAhead::unmap(Slot& s)
{
    if (s.state != State::waiting)
        return;
    // The budget's figures lose it before the system's do, never after.
    s.state = State::released;
    mapped -= s.length;
    backedTotal -= std::min<std::uint64_t>(backedTotal, s.backed);
    tell();
    // The thread backs no part of it once it is released; a part under way
    // ends first, the mapping's lock ordering the two.
    munmap(s.start, s.length);
    releasedCount.fetch_add(1);
}

void PlanesAhead::tell()
{
    budget.setHeldAhead(mapped, backedTotal);
}

std::uint64_t PlanesAhead::heldBytes() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return mapped;
}

std::uint64_t PlanesAhead::backedBytes() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return backedTotal;
}

void setBackingAhead(bool on)
{
    backingOn.store(on);
}

PlanesAheadCounts planesAheadCounts()
{
    PlanesAheadCounts c;
    c.made = madeCount.load();
    c.taken = takenCount.load();
    c.released = releasedCount.load();
    return c;
}
