/*
 * Defines the shared progress line, and complaints that clear it before printing.
 */
#include "makerprogress.h"

#include <cstdio>

Progress progress;

void complain(const std::string& what, const std::string& why)
{
    progress.clear();
    std::fprintf(stderr, "%s: %s: %s\n", program, shown(what).c_str(), why.c_str());
}
