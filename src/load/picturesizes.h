#ifndef PHOTOVIEWER_LOAD_PICTURESIZES_H
#define PHOTOVIEWER_LOAD_PICTURESIZES_H

#include <cstddef>
#include <vector>

#include <wx/string.h>

#include "catalogue/foreignfolders.h"
#include "load/holdplan.h"

// Each picture of a catalogue as its header gives it, `imgs` read as the
// load reads them (resolvePicturePath with `foreign`): the decoding helpers
// read the headers, as for the memory check, and are refused the grant, so
// nothing is decoded. On `threads` threads; nothing reported (the load
// reports each file when it decodes it). A picture whose header is not
// read within two seconds (a helper that spins) is left unsized.
std::vector<SizedPicture> readPictureSizes(const std::vector<wxString>& imgs,
                                           const ForeignFolders& foreign, std::size_t threads);

#endif
