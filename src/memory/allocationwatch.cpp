#include "memory/allocationwatch.h"

#include <cerrno>
#include <cstdint>

#include <wx/thread.h>

#include "memory/budget.h"

// Each thread that decodes has its own: a load decodes on several.
static thread_local DecodeLog* installed = nullptr;

// On the GUI thread, the process's log target; the framework makes its log
// window's target on first use: made here, so that there is one to pass the
// reports on to. On another thread, that thread's own target, which the
// framework gives that thread's reports to directly.
static wxLog* replace(wxLog* by)
{
    if (!wxThread::IsMain())
        return wxLog::SetThreadActiveTarget(by);
    wxLog::GetActiveTarget();
    return wxLog::SetActiveTarget(by);
}

DecodeLog::DecodeLog() : previous(replace(this)), outer(installed)
{
    installed = this;
}

DecodeLog::~DecodeLog()
{
    release();
    installed = outer;
    if (wxThread::IsMain())
        wxLog::SetActiveTarget(previous);
    else
        wxLog::SetThreadActiveTarget(previous);
}

DecodeLog* DecodeLog::current()
{
    return installed;
}

void DecodeLog::pass(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    if (previous)
        previous->LogRecord(level, msg, info);
}

void DecodeLog::release()
{
    holding = false;
    std::vector<Record> records;
    records.swap(held);
    for (const Record& r : records)
        pass(r.level, r.msg, r.info);
}

void DecodeLog::discard()
{
    holding = false;
    held.clear();
}

void DecodeLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    if (holding)
        held.push_back({level, msg, info});
    else
        pass(level, msg, info);
}

AllocationWatch::AllocationWatch()
{
    log = DecodeLog::current();
    if (!log) {
        own = std::make_unique<DecodeLog>();
        log = own.get();
    }
    log->hold();
    errno = 0;
}

AllocationWatch::~AllocationWatch()
{
    log->release();
}

bool AllocationWatch::ranOutOfMemory(uint64_t need)
{
    // An allocation fails only when the address space runs out (memory
    // itself is promised, not given): whether the picture's need still fits
    // in it now that the decoder has given back what it took. Asked of the
    // figures rather than of malloc, whose answer for gigabytes costs a
    // memory checker as much as the gigabytes.
    const bool failed = errno == ENOMEM || need > SIZE_MAX ||
                        need > systemMemoryRoom().addressSpace;
    if (failed)
        log->discard();
    return failed;
}
