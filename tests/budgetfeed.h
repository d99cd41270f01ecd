#ifndef PHOTOVIEWER_TESTS_BUDGETFEED_H
#define PHOTOVIEWER_TESTS_BUDGETFEED_H

#include "memory/budget.h"

// Feeds the loader's memory budget with the test's figures while it exists,
// so that what a test admits never depends on the machine's free memory.
class BudgetFeed
{
public:
    explicit BudgetFeed(const MemoryRoom& room)
        : previous(MemoryBudget::process().setSource([this] { return figures; })), figures(room)
    {
    }
    ~BudgetFeed() { MemoryBudget::process().setSource(previous); }
    BudgetFeed(const BudgetFeed&) = delete;
    BudgetFeed& operator=(const BudgetFeed&) = delete;

private:
    MemoryBudget::Source previous;
    MemoryRoom figures;
};

#endif
