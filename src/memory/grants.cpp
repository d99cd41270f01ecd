#include "memory/grants.h"

#include <algorithm>

#include "memory/budget.h"

OrderedGrants::OrderedGrants(MemoryBudget& budget) : budget(budget) {}

void OrderedGrants::waitFor(std::unique_lock<std::mutex>& lock, std::size_t turn)
{
    of(turn).wait(lock, [this, turn] { return next == turn; });
}

bool OrderedGrants::admit(std::size_t turn, uint64_t need)
{
    std::unique_lock<std::mutex> lock(mutex);
    waitFor(lock, turn);
    bool granted;
    for (;;) {
        budget.countAsTaken(running);
        granted = budget.admit(need);
        if (granted || running == 0)
            break;
        // Refused while others decode: asked again once one has ended,
        // with the figures read afresh.
        const uint64_t before = running;
        of(turn).wait(lock, [this, before] { return running < before; });
    }
    if (granted)
        running += need;
    ++next;
    budget.countAsTaken(0);
    of(next).notify_all();
    return granted;
}

void OrderedGrants::pass(std::size_t turn)
{
    std::unique_lock<std::mutex> lock(mutex);
    waitFor(lock, turn);
    ++next;
    of(next).notify_all();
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
    of(next).notify_all();   // the turn being decided may wait for room
}

namespace {
thread_local GrantTurn* current = nullptr;
}

GrantTurn::GrantTurn(OrderedGrants& grants, std::size_t turn)
    : grants(grants), turn(turn), outer(current)
{
    current = this;
}

GrantTurn::~GrantTurn()
{
    current = outer;
    if (!asked)
        grants.pass(turn);
    else if (granted != 0)
        grants.finished(granted);
}

bool admitPicture(uint64_t need)
{
    GrantTurn* turn = current;
    if (!turn)
        return MemoryBudget::process().admit(need);
    // A second picture in one turn (none does so now) is asked at once.
    const bool granted =
        turn->asked ? turn->grants.admitMore(need) : turn->grants.admit(turn->turn, need);
    turn->asked = true;
    if (granted)
        turn->granted += need;
    return granted;
}
