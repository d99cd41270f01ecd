#ifndef PHOTOVIEWER_LOAD_LOADCONTEXT_H
#define PHOTOVIEWER_LOAD_LOADCONTEXT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <wx/log.h>
#include <wx/string.h>

#include "load/decodecore.h"
#include "load/holding.h"
#include "memory/grants.h"

class MemoryBudget;

// What became of a picture file.
enum class PictureLoad
{
    decoded,
    failed,     // missing, unrecognised or undecodable: reported in the log
    noMemory    // not decoded, or its decoding failed, for lack of memory: not reported
};

// Everything one picture's decoding is handed by the load that asks for it,
// rather than finding it about itself: the memory it may take and the
// verdict on a decoding that fell short, where its reports go and which of
// them are dropped, and when to give up. The load makes one for each
// picture; loadPicture and decodePictureFile, in this process or through a
// helper, read nothing else. The whole memory decision, from the grant to
// the verdict, is in loadcontext.cpp.
class LoadContext
{
public:
    // The budget asked at once (a picture decoded alone, the maker's).
    explicit LoadContext(MemoryBudget& budget);
    // The process's budget.
    LoadContext();
    // Picture `turn` of a load that decodes several at once: the budget
    // asked through `grants`, in catalogue order.
    LoadContext(OrderedGrants& grants, std::size_t turn);
    // Only the picture's header read (a load's plan of what it holds at the
    // screen's size): every grant refused, the bytes asked kept in `*asked`.
    explicit LoadContext(std::uint64_t* asked);
    // Passes on what is still held; passes the turn if it was not used and
    // ends the grant, so that the next pictures' turns go on.
    ~LoadContext();
    LoadContext(const LoadContext&) = delete;
    LoadContext& operator=(const LoadContext&) = delete;

    // Where the picture's reports go; null for the log target of the thread
    // that decodes (the framework's own routing).
    wxLog* log = nullptr;
    // Whether the decoders' remarks on pictures that decode correctly
    // (isBenignDecoderWarning) are dropped.
    bool dropBenignWarnings = true;
    // Asked every 50 ms while the decoding waits for its helper: the load's
    // progress window kept alive, its "Arrêter" heard, a worker told that
    // the load was stopped. When it answers false the helper is killed and
    // the picture given up, unreported.
    std::function<bool()> keepGoing;
    // Where a large colour plane copied out of the helper goes: the buffer
    // the load made ready for this picture (PlanesAhead::take) when it was
    // made for `bytes`, else null for a fresh one. Empty: always fresh.
    std::function<unsigned char*(std::size_t bytes)> planeBuffer;

    // Whether the decoding may take `need` bytes. Once granted, the
    // picture's reports are held until the verdict, which drops them when
    // the decoding ran out of memory.
    bool grant(std::uint64_t need);

    // For a picture of a load's turn planned at full size that may be held
    // within `fallback` instead: its grant asks for `wholeRoom` beside its
    // need (HoldPlan::wholeRoom), and when the need alone is granted,
    // `hold` is held within `fallback`: the room the plan counted on has
    // gone since it was made, and the picture is not left out for it.
    void holdWholeIn(std::uint64_t wholeRoom, const HoldBox& fallback, PictureHold& hold);

    // What the attempt comes to: a failed decoding counts as one that ran
    // out of memory when an allocation failed in it (`decoderErrno`
    // ENOMEM; a helper's allocator tells it so), or when its `need` cannot
    // be had now.
    PictureLoad verdict(DecodeAttempt::Result result, int decoderErrno, std::uint64_t need);

    // A report of the picture's: dropped when benign, held from the grant
    // to the verdict, else passed on at once.
    void report(wxLogLevel level, const wxString& text);
    // Drops what is held (the helper was lost: its one report follows).
    void dropHeld();

    // Asks keepGoing; false from the first no on.
    bool goOn();
    // Whether the picture was given up at keepGoing's answer.
    bool abandoned() const { return gaveUp; }

    // While it exists, what the framework's decoders log on this thread
    // reaches the context's report(): for decoding in this process.
    class ThreadTarget : public wxLog
    {
    public:
        explicit ThreadTarget(LoadContext& context);
        ~ThreadTarget() override;
        ThreadTarget(const ThreadTarget&) = delete;
        ThreadTarget& operator=(const ThreadTarget&) = delete;

    protected:
        void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

    private:
        LoadContext& context;
        wxLog* previous;
    };

private:
    struct Held
    {
        wxLogLevel level;
        wxString text;
    };
    void pass(wxLogLevel level, const wxString& text);
    void releaseHeld();

    MemoryBudget* budget = nullptr;
    std::uint64_t* asked = nullptr;
    std::optional<OrderedTurn> turn;   // ends after the held reports are passed on
    std::uint64_t wholeRoom = 0;
    HoldBox fallback;
    PictureHold* hold = nullptr;
    bool holding = false;
    std::vector<Held> held;
    // Said before the grant while a ThreadTarget stands, which the
    // framework's routing would hand back to it.
    ThreadTarget* target = nullptr;
    std::vector<Held> early;
    bool gaveUp = false;
};

#endif
