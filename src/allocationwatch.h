#ifndef PHOTOVIEWER_ALLOCATIONWATCH_H
#define PHOTOVIEWER_ALLOCATIONWATCH_H

#include <cstdint>
#include <vector>

#include <wx/log.h>

// Watches one picture's decoding for an allocation that fails. The
// framework's decoders report a failed allocation as a damaged file ("JPEG:
// Couldn't load - file is probably corrupted."), so their reports are held
// back while they decode: when the decoding failed for lack of memory they
// are dropped, otherwise they go on to the log as they came.
class AllocationWatch : public wxLog
{
public:
    AllocationWatch();
    ~AllocationWatch() override;   // passes on what is still held back
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // After a decoding that gave no picture: whether an allocation failed
    // in it (errno left at ENOMEM), or `need` bytes cannot be had now. The
    // held reports are then dropped.
    bool ranOutOfMemory(uint64_t need);

    // Drops what is held back (the decoder threw for lack of memory).
    void discard() { held.clear(); }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    struct Record
    {
        // cppcheck-suppress unusedStructMember ; read in the .cpp
        wxLogLevel level;
        // cppcheck-suppress unusedStructMember
        wxString msg;
        wxLogRecordInfo info;
    };
    wxLog* previous;
    std::vector<Record> held;
};

#endif
