/*
 * Collects log records as the active target; the constructor installs it, and the destructor puts
 * the previous target back and replays what is left.
 */
#include "allocationwatch.h"

#include <cerrno>
#include <cstdlib>

AllocationWatch::AllocationWatch() : previous(wxLog::SetActiveTarget(this))
{
    // An ENOMEM left by earlier work would be blamed on this decoding.
    errno = 0;
}

AllocationWatch::~AllocationWatch()
{
    // Must come before the replay, or the records would be pushed onto `held` again.
    wxLog::SetActiveTarget(previous);
    for (const Record& r : held)
        wxLog::OnLog(r.level, r.msg, r.info);
}

void AllocationWatch::DoLogRecord(wxLogLevel level, const wxString& msg,
                                  const wxLogRecordInfo& info)
{
    held.push_back({level, msg, info});
}

bool AllocationWatch::ranOutOfMemory(uint64_t need)
{
    bool failed = errno == ENOMEM;
    if (!failed && need <= SIZE_MAX) {
        // Not touched: the question is whether the allocation is granted.
        void* probe = std::malloc(size_t(need));
        failed = probe == nullptr;
        std::free(probe);
    } else if (need > SIZE_MAX) {
        failed = true;
    }
    if (failed)
        held.clear();
    return failed;
}
