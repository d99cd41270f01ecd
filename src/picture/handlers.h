#ifndef PHOTOVIEWER_PICTURE_HANDLERS_H
#define PHOTOVIEWER_PICTURE_HANDLERS_H

// Registers the decoders of every catalogue format, bounds what a forged
// picture header can make them allocate, and puts the filter of benign
// decoder warnings in front of the log. Call once before decoding.
void registerImageHandlers();

#endif
