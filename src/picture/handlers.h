#ifndef PHOTOVIEWER_PICTURE_HANDLERS_H
#define PHOTOVIEWER_PICTURE_HANDLERS_H

// Registers the decoders of every catalogue format, bounds what a forged
// picture header can make them allocate, and puts the filter of benign
// decoder warnings in front of the log. Call once before decoding.
void registerImageHandlers();

class wxImageHandler;
// Puts `replacement` in the place of the registered handler of its type,
// in the same position of the handler order (where the first handler that
// recognises a file decides), and deletes the one it replaces. Does nothing
// but delete `replacement` if no handler of that type is registered.
void replaceImageHandler(wxImageHandler* replacement);

#endif
