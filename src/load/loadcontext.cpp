#include "load/loadcontext.h"

#include <cerrno>
#include <cstdint>

#include <wx/thread.h>
#include <wx/translation.h>

#include "memory/budget.h"
#include "picture/warnings.h"

LoadContext::LoadContext(MemoryBudget& budget) : budget(&budget) {}

LoadContext::LoadContext() : LoadContext(MemoryBudget::process()) {}

LoadContext::LoadContext(OrderedGrants& grants, std::size_t turn)
{
    this->turn.emplace(grants, turn);
}

LoadContext::LoadContext(std::uint64_t* asked) : asked(asked) {}

LoadContext::~LoadContext()
{
    releaseHeld();
}

// The memory, from the grant to the verdict. The budget (memory/budget.cpp)
// answers whether `need` fits in the room its figures show beside what it
// granted since it read them; a load on several threads asks it in
// catalogue order (memory/grants.cpp), so a picture is left out only when it
// would be with the pictures before it decoded one at a time. The grant
// becomes the helper's address-space limit (decodeclient.cpp): a decoder
// that wants more than its header said fails an allocation there, and
// comes back here to be called short of memory rather than damaged. A
// picture planned whole asks its turn for its whole hold's room as well,
// and is held within the screen's box when only its need is granted.
bool LoadContext::grant(std::uint64_t need)
{
    if (asked) {
        *asked = need;
        return false;
    }
    if (turn && hold) {
        const Grant answer = turn->admit(need, wholeRoom);
        if (answer == Grant::refused)
            return false;
        if (answer == Grant::needOnly)
            hold->within = fallback;
    } else if (!(turn ? turn->admit(need) : budget->admit(need))) {
        return false;
    }
    // The framework's decoders report a failed allocation as a damaged file
    // ("JPEG: Couldn't load - file is probably corrupted."): what the
    // decoding says is held until its verdict.
    holding = true;
    return true;
}

void LoadContext::holdWholeIn(std::uint64_t room, const HoldBox& box, PictureHold& picture)
{
    wholeRoom = room;
    fallback = box;
    hold = &picture;
}

PictureLoad LoadContext::verdict(DecodeAttempt::Result result, int decoderErrno, std::uint64_t need)
{
    switch (result) {
    case DecodeAttempt::Result::noHandler:
        report(wxLOG_Warning, _("No handler found for image type."));
        return PictureLoad::failed;
    case DecodeAttempt::Result::refused:
        return PictureLoad::noMemory;
    case DecodeAttempt::Result::outOfMemory:
        dropHeld();
        return PictureLoad::noMemory;
    case DecodeAttempt::Result::decoded:
        releaseHeld();
        return PictureLoad::decoded;
    case DecodeAttempt::Result::failed:
        break;
    }
    // An allocation fails only when the address space runs out (memory
    // itself is promised, not given): whether the picture's need still fits
    // in it now that the decoder has given back what it took. Asked of the
    // figures rather than of malloc, whose answer for gigabytes costs a
    // memory checker as much as the gigabytes.
    if (decoderErrno == ENOMEM || need > SIZE_MAX || need > systemMemoryRoom().addressSpace) {
        dropHeld();
        return PictureLoad::noMemory;
    }
    releaseHeld();
    return PictureLoad::failed;
}

void LoadContext::report(wxLogLevel level, const wxString& text)
{
    // As the framework's macros ask it (a wxLogNull, the log level).
    if (!wxLog::IsLevelEnabled(level, wxLOG_COMPONENT) ||
        (dropBenignWarnings && level == wxLOG_Warning && isBenignDecoderWarning(text)))
        return;
    if (holding)
        held.push_back({level, text});
    else if (target)
        early.push_back({level, text});   // passed on once the thread's target is back
    else
        pass(level, text);
}

void LoadContext::pass(wxLogLevel level, const wxString& text)
{
    const wxLogRecordInfo info(__FILE__, __LINE__, __func__, nullptr);
    if (log)
        log->LogRecord(level, text, info);
    else
        wxLog::OnLog(level, text, info);
}

void LoadContext::releaseHeld()
{
    holding = false;
    std::vector<Held> records;
    records.swap(held);
    for (const Held& r : records)
        pass(r.level, r.text);
}

void LoadContext::dropHeld()
{
    holding = false;
    held.clear();
}

bool LoadContext::goOn()
{
    if (!gaveUp && keepGoing && !keepGoing())
        gaveUp = true;
    return !gaveUp;
}

// The framework gives a thread's reports to its own target directly; the
// GUI thread has only the process's, which the maker and the tests decode
// on.
LoadContext::ThreadTarget::ThreadTarget(LoadContext& context)
    : context(context),
      previous(wxThread::IsMain() ? wxLog::SetActiveTarget(this) : wxLog::SetThreadActiveTarget(this))
{
    context.target = this;
}

LoadContext::ThreadTarget::~ThreadTarget()
{
    if (wxThread::IsMain())
        wxLog::SetActiveTarget(previous);
    else
        wxLog::SetThreadActiveTarget(previous);
    context.target = nullptr;
    std::vector<Held> records;
    records.swap(context.early);
    for (const Held& r : records)
        context.pass(r.level, r.text);
}

void LoadContext::ThreadTarget::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    context.report(level, msg);
}
