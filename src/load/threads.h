#ifndef PHOTOVIEWER_LOAD_THREADS_H
#define PHOTOVIEWER_LOAD_THREADS_H

#include <cstddef>

// How many pictures are decoded at once: `setting` (the text of
// PHOTOVIEWER_THREADS) when it is a whole number from 1 up, else `cores`;
// never below 1. Pure, for the tests.
std::size_t threadCountFrom(const char* setting, std::size_t cores);

// The cores this process may run on (its affinity mask), at least 1.
std::size_t usableCores();

// The number of decoding threads for the load and the view's preparations:
// PHOTOVIEWER_THREADS as read now, else the usable cores. With 1 the load
// decodes on one worker and the view prepares on its GUI thread alone.
std::size_t loadThreads();

#endif
