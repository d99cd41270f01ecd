#include "load/parallelload.h"

#include <malloc.h>
#include <sys/resource.h>

#include <new>
#include <system_error>
#include <utility>

#include "load/decodeclient.h"
#include "memory/allocationwatch.h"
#include "memory/budget.h"

ParallelDecoder::ParallelDecoder(std::vector<wxString> paths, const ForeignFolders& foreign,
                                 std::size_t threads, std::vector<HoldBox> within)
    : paths(std::move(paths)), foreign(foreign), within(std::move(within)), grants(MemoryBudget::process()), ahead(2 * threads),
      done(this->paths.size()), ready(this->paths.size(), false)
{
    // Pictures under 32 MB, the most the C library allows here, come from
    // the threads' own arenas rather than from a mapping each: mapping and
    // unmapping take the process's address-space lock for writing, which
    // stalls the page faults of every other decoding thread behind it (2000
    // VGA JPEG: 2456 ms on 8 threads with a mapping each, 1295 ms from the
    // arenas; on one thread 8776 and 8477 ms, the same peak memory). One
    // thread's load never comes here and keeps the library's own choice.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    if (!decodingInProcess()) {
        // The pictures are decoded in the helpers: the workers only take
        // them over, and their allocations come from the main arena, whose
        // room is the pictures' own, rather than from an arena each that
        // reserves 64 MB of address space; their stacks are not counted in
        // the budget. So the photos left out under an address-space limit
        // are those one thread leaves out.
        mallopt(M_ARENA_MAX, 1);
        rlimit stack;
        const uint64_t perThread = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                                       ? uint64_t(stack.rlim_cur) : uint64_t{8} << 20;
        MemoryBudget::process().setUncountedAddressSpace(perThread * threads);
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
    MemoryBudget::process().setUncountedAddressSpace(0);
}

void ParallelDecoder::stop()
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (!stopping)
        stoppedAt = std::chrono::steady_clock::now();
    stopping = true;
    room.notify_all();
}

std::unique_ptr<DecodedPicture> ParallelDecoder::take(std::size_t index,
                                                      const std::function<void()>& whileWaiting)
{
    std::unique_lock<std::mutex> lock(mutex);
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
        auto picture = std::make_unique<DecodedPicture>();
        bool abandoned = false;
        try {
            const ThreadReports toQueue(picture->reports);
            const GrantTurn turn(grants, index);
            // As the GUI thread's load has: a decoding's reports held back
            // while it runs, dropped when it ran out of memory.
            const DecodeLog log;
            const DecodeWait wait([this] { return !abandon.load(); });
            PictureHold hold{index < within.size() ? within[index] : HoldBox(), wxSize()};
            picture->outcome = loadPicture(picture->image, paths[index], foreign, &picture->path, &hold);
            picture->full = hold.full;
            abandoned = wait.abandoned();
        } catch (const std::bad_alloc&) {
            picture->image.Destroy();
            picture->outcome = PictureLoad::noMemory;
        }
        // Only once the reports' queue is no longer this thread's log
        // target, which the framework flushes when it is replaced.
        if (abandoned)
            picture.reset();   // counted as stopped, as if never begun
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
