#include "load/parallelload.h"

#include <malloc.h>
#include <sys/resource.h>

#include <new>
#include <system_error>
#include <utility>

#include "load/decodeclient.h"
#include "load/loadcontext.h"
#include "load/threads.h"

ParallelDecoder::ParallelDecoder(std::vector<wxString> paths, const ForeignFolders& foreign,
                                 std::size_t threads, MemoryBudget& budget, std::vector<PlannedHold> holds)
    : paths(std::move(paths)), foreign(foreign), budget(budget), holds(std::move(holds)), grants(budget),
      ahead(2 * threads),
      done(this->paths.size()), ready(this->paths.size(), false)
{
    if (PlanesAhead::wanted()) {
        std::vector<std::uint64_t> planeBytes(this->holds.size());
        for (std::size_t i = 0; i < planeBytes.size(); ++i)
            planeBytes[i] = this->holds[i].plane;
        // Two pictures beyond the last begun: the ones the workers take
        // next, no more held early than that.
        planes = std::make_unique<PlanesAhead>(planeBytes, budget, 2, backingThreadsFor(usableCores(), threads));
        if (!planes->any())
            planes.reset();
    }
    if (threads == 0)
        return;   // each picture decoded by the thread that takes it
    // Pictures under 32 MB, the most the C library allows here, come from
    // the threads' own arenas rather than from a mapping each: mapping and
    // unmapping take the process's address-space lock for writing, which
    // stalls the page faults of every other decoding thread behind it (2000
    // VGA JPEG: 2456 ms on 8 threads with a mapping each, 1295 ms from the
    // arenas; on one thread 8776 and 8477 ms, the same peak memory).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    if (!decodingInProcess()) {
        // The pictures are decoded in the helpers: the workers only take
        // them over, and their allocations come from the main arena, whose
        // room is the pictures' own, rather than from an arena each that
        // reserves 64 MB of address space; their stacks are not counted in
        // the budget. So the photos left out under an address-space limit
        // are the same on one worker as on many.
        mallopt(M_ARENA_MAX, 1);
        // That arena grows by 4 MB beyond each picture that does not fit,
        // rather than by the picture alone: growing it takes the
        // address-space lock for writing, which waits for every other
        // worker's faulting in of its picture's memory (one call each,
        // helpermemory.h) and stalls what follows behind it. 2000 VGA
        // pictures' memory faulted in and copied on 4 threads: 820 ms with
        // a growth each, 430 ms with one every four. The room is address
        // space only until a picture writes it.
        mallopt(M_TOP_PAD, 4 << 20);
        rlimit stack;
        const uint64_t perThread = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                                       ? uint64_t(stack.rlim_cur) : uint64_t{8} << 20;
        budget.setUncountedAddressSpace(perThread * threads);
    }
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(&ParallelDecoder::work, this);
        } catch (const std::system_error&) {
            break;   // as many as the system gives
        }
    }
}

ParallelDecoder::~ParallelDecoder()
{
    stop();
    abandon = true;
    for (std::thread& t : workers)
        t.join();
    planes.reset();
    budget.setUncountedAddressSpace(0);
}

void ParallelDecoder::stop()
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (!stopping)
        stoppedAt = std::chrono::steady_clock::now();
    stopping = true;
    // No picture is begun from here: what was made for them goes.
    if (planes)
        planes->releaseFrom(next);
    room.notify_all();
}

std::unique_ptr<DecodedPicture> ParallelDecoder::take(std::size_t index,
                                                      const std::function<void()>& whileWaiting)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (workers.empty()) {
        if (stopping)
            return nullptr;
        next = taken = index + 1;
        lock.unlock();
        // Its wait for the helper is the wait for the picture; a stop
        // heard meanwhile gives it up at once.
        return decode(index, [this, &whileWaiting] {
            if (whileWaiting)
                whileWaiting();
            const std::lock_guard<std::mutex> stopped(mutex);
            return !stopping;
        });
    }
    const auto there = [this, index] { return ready[index] || (stopping && index >= next); };
    while (!finished.wait_for(lock, std::chrono::milliseconds(50), there)) {
        if (stopping && std::chrono::steady_clock::now() - stoppedAt > std::chrono::milliseconds(300))
            abandon = true;
        if (whileWaiting) {
            lock.unlock();
            whileWaiting();
            lock.lock();
        }
    }
    taken = index + 1;
    room.notify_one();
    return std::move(done[index]);
}

void ParallelDecoder::work()
{
    for (;;) {
        std::size_t index;
        {
            std::unique_lock<std::mutex> lock(mutex);
            room.wait(lock, [this] { return stopping || next < taken + ahead; });
            if (stopping || next >= paths.size())
                break;
            index = next++;
        }
        std::unique_ptr<DecodedPicture> picture = decode(index, [this] { return !abandon.load(); });
        const std::lock_guard<std::mutex> lock(mutex);
        done[index] = std::move(picture);
        ready[index] = true;
        if (index == taken)   // the one the GUI thread waits for, or will next
            finished.notify_one();
    }
    // A stop wakes the GUI thread's wait for a picture never begun.
    const std::lock_guard<std::mutex> lock(mutex);
    finished.notify_all();
}

std::unique_ptr<DecodedPicture> ParallelDecoder::decode(std::size_t index, std::function<bool()> keepGoing)
{
    if (index == 0)
        begunAt = std::chrono::steady_clock::now().time_since_epoch().count();
    if (planes)
        planes->begun(index);
    auto picture = std::make_unique<DecodedPicture>();
    bool abandoned = false;
    try {
        LoadContext context(grants, index);
        context.log = &picture->reports;
        context.keepGoing = std::move(keepGoing);
        if (planes)
            context.planeBuffer = [this, index](std::size_t bytes) { return planes->take(index, bytes); };
        const PlannedHold planned = index < holds.size() ? holds[index] : PlannedHold();
        PictureHold hold{planned.within, wxSize()};
        if (planned.wholeRoom != 0)
            context.holdWholeIn(planned.wholeRoom, planned.fallback, hold);
        picture->outcome = loadPicture(picture->image, paths[index], foreign, context, &picture->path, &hold);
        picture->full = hold.full;
        abandoned = context.abandoned();
    } catch (const std::bad_alloc&) {
        picture->image.Destroy();
        picture->outcome = PictureLoad::noMemory;
    }
    // Not taken (refused, failed, another size): not kept to the end.
    if (planes)
        planes->release(index);
    if (abandoned)
        picture.reset();   // counted as stopped, as if never begun
    return picture;
}
