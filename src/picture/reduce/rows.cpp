/*
 * Splits a range into bands, runs the first on the calling thread and the others on threads joined
 * before returning; an atomic process-wide limit caps their number.
 */
#include "picture/reduce/rows.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<std::size_t> limitSet{0};

}

void limitRowThreads(std::size_t most)
{
    limitSet = most;
}

std::size_t rowThreadLimit()
{
    return limitSet;
}

void parallelRows(std::size_t count, std::size_t perThread,
                  const std::function<void(std::size_t, std::size_t)>& work)
{
    const std::size_t limit = limitSet;
    const std::size_t cores = limit != 0 ? limit : std::max(1u, std::thread::hardware_concurrency());
    // With 1000 rows, 300 a thread and 4 cores this is min(8, 4, 3) = 3 bands; step is then 334,
    // the last band 332.
    const std::size_t bands =
        std::min({std::size_t{8}, cores, perThread ? count / perThread : std::size_t{1}});
    if (bands <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> threads;
    const std::size_t step = (count + bands - 1) / bands;
    std::size_t handed = step;   // [0, step) is this thread's, up to `handed` others'
    for (std::size_t b = 1; b < bands && handed < count; ++b) {
        const std::size_t end = std::min(count, handed + step);
        try {
            threads.emplace_back(work, handed, end);
        } catch (const std::system_error&) {
            break;   // no thread to be had: the rest on this one
        }
        // Moved on only once the thread has started, so after a failure [handed, count) is exactly
        // what remains.
        handed = end;
    }
    work(0, std::min(count, step));
    if (handed < count)
        work(handed, count);
    for (std::thread& t : threads)
        t.join();
}
