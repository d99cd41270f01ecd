#ifndef PHOTOVIEWER_TOOLS_DECODEHOSTILE_H
#define PHOTOVIEWER_TOOLS_DECODEHOSTILE_H

// The test build's stand-ins for a decoder gone wrong (built with the
// tests only, PHOTOVIEWER_HOSTILE_MARKERS), taken from a picture file that
// starts "PHOTOVIEWER-HOSTILE " and a word: "abort" fails an assertion,
// "spin" never ends, "allocate" takes memory without end and aborts when
// refused, "open PATH" tries to open PATH and reports what it was told.
// False for any other file, which is decoded as ever.
bool hostileMarker(int fd);

#endif
