#ifndef PHOTOVIEWER_PICTURE_HANDLERS_H
#define PHOTOVIEWER_PICTURE_HANDLERS_H

#include "picture/formattable.h"   // the formats' bitmap types

// Registers the handlers of the format table, and only those, in its order;
// bounds what a forged picture header can make them allocate, and puts the
// filter of benign decoder warnings in front of the log. Call before
// decoding; a second call registers them afresh.
void registerImageHandlers();

#endif
