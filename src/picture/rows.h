#ifndef PHOTOVIEWER_PICTURE_ROWS_H
#define PHOTOVIEWER_PICTURE_ROWS_H

#include <cstddef>
#include <functional>

// Runs work(begin, end) over [0, count) split into bands, on up to eight
// threads for large pictures (at least `perThread` items a band), on the
// calling thread alone otherwise; returns once every band is done. For
// pixel work at load whose bands touch disjoint memory: turning or
// converting a 12-megapixel photo on one thread would cost about as much
// as decoding it.
void parallelRows(std::size_t count, std::size_t perThread,
                  const std::function<void(std::size_t, std::size_t)>& work);

#endif
