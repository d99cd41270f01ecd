#ifndef PHOTOVIEWER_PICTURE_GUARDS_H
#define PHOTOVIEWER_PICTURE_GUARDS_H

#include <wx/image.h>

// Puts `replacement` in the place of the registered handler of its type,
// in the same position of the handler order (where the first handler that
// recognises a file decides), and deletes the one it replaces. Does nothing
// but delete `replacement` if no handler of that type is registered.
void replaceImageHandler(wxImageHandler* replacement);

// The framework's BMP, ICO, CUR and ANI readers read past their buffers,
// from memory they never wrote, divide by zero or fail an assertion on some
// damaged files. Each is replaced, in its place, by a handler that refuses
// such a file with a report before the framework's reader sees it, or reads
// the format's structure itself; sound files give the framework's picture.
void guardFrameworkDecoders();

#endif
