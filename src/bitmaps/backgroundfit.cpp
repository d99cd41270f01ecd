/*
 * Reduces pictures on one worker thread that the GUI thread feeds and empties. want() replaces the
 * queue; work() takes its front job, reduces it with the mutex released, files the result and
 * calls `wake`; take() hands over the results still wanted. The mutex guards the queue, the wanted
 * list, both result lists, `inHand` and `quit`, and `changed` tells the worker that the queue or
 * `quit` has changed.
 */
#include "bitmaps/backgroundfit.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

BackgroundFit::BackgroundFit(std::function<void()> wake, Resampling resampling)
    : wake(std::move(wake)), resampling(resampling)
{
}

BackgroundFit::~BackgroundFit()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock, so that the worker cannot miss the notice between its test and its
        // wait. A reduction in hand still ends and calls `wake` before the join returns: `wake`
        // must stay usable until then and must not wait for this thread.
        quit = true;
        changed.notify_all();
    }
    if (worker.joinable())
        worker.join();
}

bool BackgroundFit::same(const Job& a, const Job& b)
{
    return a.key == b.key && a.area == b.area && a.scale == b.scale;
}

void BackgroundFit::want(std::vector<Job> jobs)
{
    // What is no longer wanted lets go of its pictures here, on the GUI thread.
    const std::lock_guard<std::mutex> lock(mutex);
    queue.clear();
    wanted.clear();
    for (Job& job : jobs) {
        // Made before the job is moved below, and without its picture: same() compares only key,
        // area and scale, and a picture held here would keep its pixels alive until the next
        // want().
        wanted.push_back(std::make_unique<Job>(Job{job.key, wxImage(), job.area, job.scale}));
        if (inHand && same(*inHand, job))
            continue;   // already being reduced
        queue.push_back(std::make_unique<Job>(std::move(job)));
    }
    if (!worker.joinable() && !queue.empty()) {
        try {
            worker = std::thread(&BackgroundFit::work, this);
        } catch (const std::system_error&) {
            // No thread: nothing is prepared, every picture is fitted when
            // it is shown, as ever.
            queue.clear();
        }
    }
    changed.notify_all();
}

bool BackgroundFit::pending(const wxImage* key, const wxSize& area, double scale) const
{
    const Job probe{key, wxImage(), area, scale};
    const std::lock_guard<std::mutex> lock(mutex);
    if (inHand && same(*inHand, probe))
        return true;
    return std::any_of(queue.begin(), queue.end(),
                       [&probe](const std::unique_ptr<Job>& j) { return same(*j, probe); });
}

std::vector<std::unique_ptr<BackgroundFit::Done>> BackgroundFit::take()
{
    // Declared before the lock, so that the results dropped are destroyed after it is released.
    std::vector<std::unique_ptr<Done>> finished, kept;
    const std::lock_guard<std::mutex> lock(mutex);
    finished.swap(done);
    unmade.clear();
    for (auto& d : finished) {
        const bool stillWanted =
            std::any_of(wanted.begin(), wanted.end(),
                        [&d](const std::unique_ptr<Job>& j) { return same(*j, *d->job); });
        if (stillWanted)
            kept.push_back(std::move(d));
    }
    return kept;   // the others let go of their pictures here
}

void BackgroundFit::work()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return quit || !queue.empty(); });
        if (quit)
            return;
        std::unique_ptr<Job> job = std::move(queue.front());
        queue.erase(queue.begin());
        inHand = job.get();
        lock.unlock();
        std::unique_ptr<Done> result;
        try {
            if (beforeEach)
                beforeEach(*job);
            result = std::make_unique<Done>();
            result->reduction = reduceToFit(job->picture, job->area, job->scale, resampling);
        } catch (const std::bad_alloc&) {
            result.reset();   // not prepared: fitted when it is shown
        }
        lock.lock();
        // Cleared under the lock before the job moves on to a list that take() may empty, so that
        // want() and pending() never follow a pointer to a freed job.
        inHand = nullptr;
        if (result) {
            result->job = std::move(job);
            done.push_back(std::move(result));
        } else {
            // Let go of on the GUI thread, with the next results.
            auto empty = std::make_unique<Done>();
            empty->job = std::move(job);
            unmade.push_back(std::move(empty));
        }
        // `wake` runs with the mutex free: a callback that called pending() or take() would
        // otherwise block on it.
        lock.unlock();
        wake();
        lock.lock();
    }
}
