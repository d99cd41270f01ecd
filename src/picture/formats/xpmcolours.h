#ifndef PHOTOVIEWER_PICTURE_XPMCOLOURS_H
#define PHOTOVIEWER_PICTURE_XPMCOLOURS_H

#include <string>

// The colour an XPM colour name stands for, as the framework's XPM decoder
// knows them: `name` in lower case, without spaces, "grey" spelt "gray".
// False for a name it does not know.
bool xpmColourByName(const std::string& name, unsigned char rgb[3]);

#endif
