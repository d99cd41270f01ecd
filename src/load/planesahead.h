#ifndef PHOTOVIEWER_LOAD_PLANESAHEAD_H
#define PHOTOVIEWER_LOAD_PLANESAHEAD_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class MemoryBudget;

// The colour planes of a catalogue held whole, made ready before the
// decoders need them. Each picture's first writing of fresh memory is paid
// in the kernel (on a virtual machine that hands freed memory back to its
// host, about 1 GB/s: a second of CPU for the 1.4 GB of 40 photos of 12 MP),
// and on the decoding path that is where the copy from the helper pays it.
// So the buffers of the large planes are mapped at once, in one mapping,
// each laid out as hugePageBuffer lays out its own (free() releases exactly
// its part), advised for huge pages once, and a thread of low priority
// backs them a few pictures ahead of the decoders, a few megabytes a call
// so that the address-space lock it reads under is never held for long
// (the mappings and advice of the other threads wait for it).
//
// A picture takes its buffer only when it was planned for exactly the
// plane's size; whatever is not taken (a picture refused, failed, of
// another size, a load stopped) is unmapped as soon as it is known, and
// the rest when the load ends. The budget is told what is held for
// pictures not yet taken, which the system's figures count as the
// process's while each picture's grant counts it again.
//
// One thread backs what the cores the decoders leave free allow: on a
// machine with more cores than decoding threads, several, each a part of
// its own, so that backing keeps ahead of decoders that outrun one.
class PlanesAhead
{
public:
    // `bytes[i]`: picture i's colour plane as its header gives it, 0 for
    // none (held reduced, unsized); those under pictureBlockMinimum are
    // left to the C library's heap, as the copy leaves them. `ahead`: how
    // many pictures beyond the last one begun are backed; `backers`: by how
    // many threads (at least one).
    PlanesAhead(const std::vector<std::uint64_t>& bytes, MemoryBudget& budget, std::size_t ahead,
                std::size_t backers = 1);
    ~PlanesAhead();   // stops the threads, unmaps what was not taken
    PlanesAhead(const PlanesAhead&) = delete;
    PlanesAhead& operator=(const PlanesAhead&) = delete;

    // Whether the load makes them at all: only where free() is the C
    // library's (mappedBlocksFreeable) and the planes are copied from the
    // helpers; setBackingAhead(false) stands for a build without them
    // (tests, measures).
    static bool wanted();

    // Whether any picture has a buffer: none, and the load makes none.
    bool any() const { return mapped != 0; }

    // Picture `index`'s buffer when it was made for `bytes`, the caller's
    // from then on (free() releases it); null otherwise, and the caller
    // takes a fresh one.
    unsigned char* take(std::size_t index, std::size_t bytes);
    // Picture `index` does not take its buffer: unmapped now.
    void release(std::size_t index);
    // No picture from `index` on is decoded (the load was stopped).
    void releaseFrom(std::size_t index);
    // The decoders have begun picture `index`: backing goes on up to
    // `ahead` pictures beyond it.
    void begun(std::size_t index);

    // Bytes still held for pictures that have not taken them: mapped, and
    // of those backed.
    std::uint64_t heldBytes() const;
    std::uint64_t backedBytes() const;

private:
    enum class State : std::uint8_t
    {
        none,      // no buffer
        waiting,   // mapped, for its picture
        taken,
        released
    };
    struct Slot
    {
        unsigned char* start = nullptr;   // the block, its header first
        std::size_t length = 0;           // the block's pages
        std::size_t bytes = 0;            // the plane it is made for
        std::size_t backed = 0;           // bytes of the block backed so far
        std::size_t claimed = 0;          // of it given to a thread, backed or under way
        std::size_t left = 0;             // bytes no thread has been given (0 once a call was refused)
        State state = State::none;
    };
    void back();
    void unmap(Slot& slot);   // with the lock held
    void tell();              // the budget told what is held, with the lock held

    MemoryBudget& budget;
    const std::size_t ahead;
    std::vector<Slot> slots;
    mutable std::mutex mutex;
    std::condition_variable work;      // a picture begun, or the end
    std::size_t limit = 0;             // slots below it may be backed
    std::uint64_t mapped = 0, backedTotal = 0;
    bool ending = false;
    std::vector<std::thread> workers;
};

// How many threads back the planes beside `decoding` decoding threads on
// `cores` cores: those the decoders leave free, four at most (enough to
// keep ahead of every decoder here), one when none is free. Pure, for
// the tests.
std::size_t backingThreadsFor(std::size_t cores, std::size_t decoding);

// On by default; off, loads make no planes ahead.
void setBackingAhead(bool on);

// What loads did with their planes ahead since the process started: how
// many were made, taken by their pictures, and unmapped untaken.
struct PlanesAheadCounts
{
    std::size_t made = 0;
    std::size_t taken = 0;
    std::size_t released = 0;
};
PlanesAheadCounts planesAheadCounts();

#endif
