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

// The most threads parallelRows takes from now on; 0 (the default) for up
// to eight as the cores allow. A program that must take the same paths on
// every run (a fuzzer steered by what its code counts, which threads would
// count in an order of their own) sets 1. The codecs that keep pools of
// their own (libheif's tiles, libjxl's runner) then take at most one
// fewer beside the calling thread: with 1, none, and their remarks on
// standard error come in the order of the picture's data.
void limitRowThreads(std::size_t most);

// That limit: 0 when none is set.
std::size_t rowThreadLimit();

#endif
