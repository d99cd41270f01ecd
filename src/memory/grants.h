#ifndef PHOTOVIEWER_MEMORY_GRANTS_H
#define PHOTOVIEWER_MEMORY_GRANTS_H

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

class MemoryBudget;

// What a picture's turn is granted: nothing; its need with the room asked
// for its whole hold beside it; or its need alone, which a picture that
// asked for more is granted only as it would be with nothing else being
// decoded, so that what is held whole does not depend on the thread count.
enum class Grant
{
    refused,
    whole,
    needOnly
};

// The memory check of a load that decodes several pictures at once. The
// budget is asked for the pictures in catalogue order, one turn each,
// whatever thread decodes them; what it granted to decodings still running
// is counted as taken whenever it reads the system's figures again, since
// they have not all allocated it yet. A picture refused while others are
// being decoded waits for them to end and is asked again: the room they
// leave may take it, as it would have after them one at a time. So a
// picture is left out only when it would be left out with nothing else
// being decoded.
class OrderedGrants
{
public:
    explicit OrderedGrants(MemoryBudget& budget);

    // Waits for `turn` (all turns before it decided), then asks the budget.
    bool admit(std::size_t turn, uint64_t need);
    // The same for a picture that would take `whole` bytes (its need or
    // more) to be held whole: when that is not free, the need alone.
    Grant admit(std::size_t turn, uint64_t need, uint64_t whole);
    // Asks again, out of turn, for a decoding whose turn is used.
    bool admitMore(uint64_t need);
    // Passes `turn` without asking (a picture that was never sized).
    void pass(std::size_t turn);
    // A decoding granted `need` has ended: its memory is now what it holds.
    void finished(uint64_t need);

private:
    // The members are read in grants.cpp, which cppcheck does not see
    // when it checks this header.
    struct Request
    {
        uint64_t need;
        bool passing;
        uint64_t whole = 0;   // 0: the need alone is asked
        bool decided = false;
        Grant granted = Grant::refused;
    };
    Grant decide(std::size_t turn, Request& request);
    void decideWaiting();   // with the lock held
    // Wakes the thread waiting for `turn`: one condition a turn, taken in
    // a ring (the load has far fewer turns outstanding), so that passing a
    // turn wakes the next picture's thread and not every waiting one.
    std::condition_variable& of(std::size_t turn) { return turns[turn % turns.size()]; }

    MemoryBudget& budget;
    std::mutex mutex;
    std::array<std::condition_variable, 64> turns;
    std::size_t next = 0;     // the turn being decided
    uint64_t running = 0;     // granted to decodings not yet ended
    std::map<std::size_t, Request*> asking;   // turns whose threads wait
};

// One picture's turn of `grants`: its first request decided in that turn,
// any later one at once; when it ends, the turn is passed if it was not
// used and what it was granted counted as ended, so that the turns after
// it go on.
class OrderedTurn
{
public:
    OrderedTurn(OrderedGrants& grants, std::size_t turn);
    ~OrderedTurn();
    OrderedTurn(const OrderedTurn&) = delete;
    OrderedTurn& operator=(const OrderedTurn&) = delete;

    bool admit(uint64_t need);
    // Its first request with the room of its whole hold (OrderedGrants).
    Grant admit(uint64_t need, uint64_t whole);

private:
    OrderedGrants& grants;
    std::size_t turn;
    bool asked = false;
    uint64_t granted = 0;
};

// A turn that admitPicture on this thread asks while it exists, for a
// decoding that is handed no context of its own.
class GrantTurn : public OrderedTurn
{
public:
    GrantTurn(OrderedGrants& grants, std::size_t turn);
    ~GrantTurn();
    GrantTurn(const GrantTurn&) = delete;
    GrantTurn& operator=(const GrantTurn&) = delete;

private:
    GrantTurn* outer;
};

struct MemoryRoom;
struct MemoryReserve;

// How many of `wanted` decoding threads the address space takes: each
// reserves a stack and, at its first allocation, an arena of the C
// library's allocator (8 and 64 MB), which a process under an address-space
// limit must find beside its pictures. They may take half of what is left
// beyond the reserve; at least one.
std::size_t threadsWithin(std::size_t wanted, const MemoryRoom& room, const MemoryReserve& reserve);

// Whether a picture that needs `need` bytes may be decoded: the process's
// budget asked at once, or in this thread's turn when a GrantTurn is alive.
bool admitPicture(uint64_t need);

#endif
