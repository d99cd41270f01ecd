#ifndef PHOTOVIEWER_KEPTPHOTO_H
#define PHOTOVIEWER_KEPTPHOTO_H

#include <wx/string.h>

#include "load/readcatalogue.h"

// The photo of a catalogue read again that stands for the one that was at
// `position` with label `label`: the one at that position if it still has
// that label, else the nearest one that has it (the earlier of two as
// near), else the one at that position, or the last when there are fewer.
// -1 when the catalogue is empty or nothing was shown (`position` -1).
long keptPhoto(const Catalogue& photos, const wxString& label, long position);

#endif
