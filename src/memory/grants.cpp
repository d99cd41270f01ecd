#include "memory/grants.h"

#include <algorithm>

#include "memory/budget.h"

std::size_t threadsWithin(std::size_t wanted, const MemoryRoom& room, const MemoryReserve& reserve)
{
    constexpr uint64_t perThread = uint64_t{72} << 20;
    if (wanted <= 1 || room.addressSpace == MemoryRoom::unlimited)
        return wanted == 0 ? 1 : wanted;
    const uint64_t spare =
        room.addressSpace > reserve.addressSpace ? room.addressSpace - reserve.addressSpace : 0;
    const uint64_t fit = spare / 2 / perThread;
    return fit <= 1 ? 1 : std::size_t(std::min<uint64_t>(wanted, fit));
}

OrderedGrants::OrderedGrants(MemoryBudget& budget) : budget(budget) {}

void OrderedGrants::decideWaiting()
{
    // Whoever holds the lock decides every turn whose thread is already
    // waiting, in order: a turn need not wait for its own thread to be
    // scheduled again, which on a busy machine would make the pictures'
    // grants a chain of wake-ups.
    for (auto at = asking.find(next); at != asking.end(); at = asking.find(next)) {
        Request& r = *at->second;
        if (!r.passing) {
            budget.countAsTaken(running);
            if (r.whole != 0 && budget.admit(r.need, r.whole))
                r.granted = Grant::whole;
            // Without the room of its whole hold while others decode: asked
            // again when they have ended and hold what they keep, as for a
            // refusal.
            else if (r.whole != 0 && running != 0) {
                budget.countAsTaken(0);
                return;
            } else
                r.granted = budget.admit(r.need) ? (r.whole != 0 ? Grant::needOnly : Grant::whole)
                                                 : Grant::refused;
            budget.countAsTaken(0);
            // Refused while others decode: asked again when one has ended,
            // with the figures read afresh.
            if (r.granted == Grant::refused && running != 0)
                return;
            if (r.granted != Grant::refused)
                running += r.need;
        }
        r.decided = true;
        asking.erase(at);
        of(next).notify_all();
        ++next;
    }
}

Grant OrderedGrants::decide(std::size_t turn, Request& request)
{
    std::unique_lock<std::mutex> lock(mutex);
    asking[turn] = &request;
    decideWaiting();
    of(turn).wait(lock, [&request] { return request.decided; });
    return request.granted;
}

bool OrderedGrants::admit(std::size_t turn, uint64_t need)
{
    Request request{need, false};
    return decide(turn, request) != Grant::refused;
}

Grant OrderedGrants::admit(std::size_t turn, uint64_t need, uint64_t whole)
{
    Request request{need, false, std::max<uint64_t>(whole, 1)};
    return decide(turn, request);
}

void OrderedGrants::pass(std::size_t turn)
{
    Request request{0, true};
    decide(turn, request);
}

bool OrderedGrants::admitMore(uint64_t need)
{
    const std::lock_guard<std::mutex> lock(mutex);
    budget.countAsTaken(running);
    const bool granted = budget.admit(need);
    budget.countAsTaken(0);
    if (granted)
        running += need;
    return granted;
}

void OrderedGrants::finished(uint64_t need)
{
    const std::lock_guard<std::mutex> lock(mutex);
    running -= std::min(running, need);
    decideWaiting();   // the turn being decided may have waited for room
}

OrderedTurn::OrderedTurn(OrderedGrants& grants, std::size_t turn) : grants(grants), turn(turn) {}

OrderedTurn::~OrderedTurn()
{
    if (!asked)
        grants.pass(turn);
    else if (granted != 0)
        grants.finished(granted);
}

Grant OrderedTurn::admit(uint64_t need, uint64_t whole)
{
    if (asked)
        return admit(need) ? Grant::needOnly : Grant::refused;
    asked = true;
    const Grant answer = grants.admit(turn, need, whole);
    if (answer != Grant::refused)
        granted += need;
    return answer;
}

bool OrderedTurn::admit(uint64_t need)
{
    // A second picture in one turn (none does so now) is asked at once.
    const bool yes = asked ? grants.admitMore(need) : grants.admit(turn, need);
    asked = true;
    if (yes)
        granted += need;
    return yes;
}

namespace {
thread_local GrantTurn* current = nullptr;
}

GrantTurn::GrantTurn(OrderedGrants& grants, std::size_t turn) : OrderedTurn(grants, turn), outer(current)
{
    current = this;
}

GrantTurn::~GrantTurn()
{
    current = outer;
}

bool admitPicture(uint64_t need)
{
    GrantTurn* turn = current;
    return turn ? turn->admit(need) : MemoryBudget::process().admit(need);
}
