#ifndef PHOTOVIEWER_FUZZ_HARNESS_H
#define PHOTOVIEWER_FUZZ_HARNESS_H

#include <initializer_list>
#include <string>

#include "memory/budget.h"

// What the fuzzers set up so that two runs from the same seed take the
// same paths through the program, on any machine: a fuzzing run that finds
// something finds it on every run of the same code.

// Decodes in this process and on one thread, unless PHOTOVIEWER_DECODE and
// PHOTOVIEWER_THREADS say otherwise, and
// finishes each picture on that thread (the order in which threads run is
// not the same from one run to the next, nor the counts they add to), and
// with every folder listing trusted until the folder changes (the resolver
// would list a folder changed in the last two seconds again at each look).
void makeRunsRepeatable();

// The budget the fuzzers hand their loads: a room of 1 GiB beyond the
// reserve whatever the machine has free, read afresh for each picture
// (whether a forged size is granted must follow neither the memory nor the
// clock of the moment).
MemoryBudget& repeatableBudget();

// A fuzzer's folder, under /dev/shm where the system has it, else /tmp,
// holding the given files, made empty now (a name may hold one level of
// folder: "2023/a.jpg").
//
// Runs of the same fuzzer from the same seed must take the same paths
// through the program, so the folder is named `name-N` with the first free
// N rather than a random name (its letters would be compared and folded by
// the path resolver), and it is handed over only once its folders' own
// times lie three seconds in the past: the resolver does not trust the
// listing of a folder changed in the last two seconds, which would make the
// first seconds of a run differ from the rest. Rewriting a file in place
// changes neither time afterwards.
//
// The folder and what it holds are removed when the fuzzer exits.
// Returns the folder's path.
std::string makeWorkFolder(const char* name, std::initializer_list<const char*> files);

#endif
