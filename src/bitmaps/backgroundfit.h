#ifndef PHOTOVIEWER_BACKGROUNDFIT_H
#define PHOTOVIEWER_BACKGROUNDFIT_H

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include "imageshow.h"

// Reduces pictures to fit an area on a thread of its own, one at a time,
// so that the GUI thread only makes their bitmaps: a key pressed meanwhile
// is handled at once. What is no longer wanted is dropped, the one being
// reduced when it ends. Every call is made on the GUI thread, but `wake`.
class BackgroundFit
{
public:
    // A picture to reduce: `key` names it to its owner, `picture` is the
    // GUI thread's copy of it (a reference to the same pixels, which keeps
    // them alive), only read on the worker and let go on the GUI thread.
    struct Job
    {
        const wxImage* key = nullptr;
        wxImage picture;
        wxSize area;
        double scale = 1;
    };
    struct Done
    {
        std::unique_ptr<Job> job;   // moved, never copied, off the GUI thread
        FitReduction reduction;
    };

    // `wake` is called on the worker each time a reduction is done: the
    // owner has take() called on its thread (an event queued to itself).
    // Each reduction is made as `resampling` says (the framework's Scale
    // unless told otherwise).
    explicit BackgroundFit(std::function<void()> wake, Resampling resampling = Resampling());
    ~BackgroundFit();   // drops what is left, waits for the one in hand
    BackgroundFit(const BackgroundFit&) = delete;
    BackgroundFit& operator=(const BackgroundFit&) = delete;

    // The jobs wanted now, first first; the others are dropped. The worker
    // starts with the first call.
    void want(std::vector<Job> jobs);

    // Whether a job of `key` for that area and scale is queued or in hand.
    bool pending(const wxImage* key, const wxSize& area, double scale) const;

    // The reductions done since the last call, of the jobs wanted then and
    // still wanted by the last want().
    std::vector<std::unique_ptr<Done>> take();

    // Tests: run on the worker before each reduction (set it before the
    // first want()).
    void setBeforeEach(std::function<void(const Job&)> hook) { beforeEach = std::move(hook); }

private:
    void work();
    static bool same(const Job& a, const Job& b);

    std::function<void()> wake;
    Resampling resampling;
    std::function<void(const Job&)> beforeEach;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Job>> queue;   // wanted, not begun
    std::vector<std::unique_ptr<Job>> wanted;  // copies of the last want's jobs' names
    const Job* inHand = nullptr;
    std::vector<std::unique_ptr<Done>> done;
    std::vector<std::unique_ptr<Done>> unmade;   // ran out of memory
    bool quit = false;
    std::thread worker;
};

#endif
