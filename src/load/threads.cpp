#include "load/threads.h"

#include <cerrno>
#include <cstdlib>

#include <sched.h>

std::size_t threadCountFrom(const char* setting, std::size_t cores)
{
    const std::size_t fallback = cores == 0 ? 1 : cores;
    if (!setting || *setting < '0' || *setting > '9')
        return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(setting, &end, 10);
    // A thousand threads decode no faster than the cores do and each takes
    // a stack: a larger figure is a mistake, read as the cores.
    if (errno != 0 || *end != '\0' || n == 0 || n > 1024)
        return fallback;
    return std::size_t(n);
}

std::size_t usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? std::size_t(n) : 1;
}

std::size_t loadThreads()
{
    return threadCountFrom(std::getenv("PHOTOVIEWER_THREADS"), usableCores());
}
