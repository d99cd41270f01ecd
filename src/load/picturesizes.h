#ifndef PHOTOVIEWER_LOAD_PICTURESIZES_H
#define PHOTOVIEWER_LOAD_PICTURESIZES_H

#include <cstddef>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "catalogue/foreignfolders.h"
#include "load/holdplan.h"

// Each picture of a catalogue as its header gives it, `imgs` read as the
// load reads them (resolvePicturePath with `foreign`): the decoding helpers
// read the headers, as for the memory check, and are refused the grant, so
// nothing is decoded. On `threads` threads; nothing reported (the load
// reports each file when it decodes it). A picture whose header is not
// read within two seconds (a helper that spins) is left unsized. Once
// `keepGoing` (when given; asked before each picture and while a helper
// reads one) says no, the pictures not yet read are left unsized and the
// header being read is given up: the load was stopped.
std::vector<SizedPicture> readPictureSizes(const std::vector<wxString>& imgs,
                                           const ForeignFolders& foreign, std::size_t threads,
                                           const std::function<bool()>& keepGoing = {});

#endif
