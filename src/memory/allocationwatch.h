#ifndef PHOTOVIEWER_MEMORY_ALLOCATIONWATCH_H
#define PHOTOVIEWER_MEMORY_ALLOCATIONWATCH_H

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/log.h>

// The log target of a whole catalogue load: passes every report on to the
// target it replaced, except while a decoding is watched, when it holds
// them back. Installed once, before the load logs anything, because
// changing the log target shows what the old one holds (wxLog flushes it),
// which would put the log's window before the frame. On a thread other
// than the GUI thread it stands in front of that thread's own target.
class DecodeLog : public wxLog
{
public:
    DecodeLog();
    ~DecodeLog() override;
    DecodeLog(const DecodeLog&) = delete;
    DecodeLog& operator=(const DecodeLog&) = delete;

    static DecodeLog* current();   // the one installed on this thread, if any

    void hold() { holding = true; }
    void release();                // passes on what was held, stops holding
    void discard();                // drops what was held, stops holding

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    struct Record
    {
        wxLogLevel level;
        wxString msg;
        wxLogRecordInfo info;
    };
    void pass(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info);

    wxLog* previous;
    DecodeLog* outer;
    bool holding = false;
    std::vector<Record> held;
};

// Watches one picture's decoding for an allocation that fails. The
// framework's decoders report a failed allocation as a damaged file ("JPEG:
// Couldn't load - file is probably corrupted."), so their reports are held
// back while they decode: when the decoding failed for lack of memory they
// are dropped, otherwise they go on to the log as they came. Outside a
// catalogue load it installs a DecodeLog of its own.
class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();   // passes on what is still held back
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // After a decoding that gave no picture: whether an allocation failed
    // in it (errno left at ENOMEM), or `need` bytes cannot be had now. The
    // held reports are then dropped.
    bool ranOutOfMemory(uint64_t need);

    // Drops what is held back (the decoder threw for lack of memory).
    void discard() { log->discard(); }

private:
    std::unique_ptr<DecodeLog> own;
    DecodeLog* log;
};

#endif
