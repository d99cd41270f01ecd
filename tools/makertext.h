#ifndef PHOTOVIEWER_TOOLS_MAKERTEXT_H
#define PHOTOVIEWER_TOOLS_MAKERTEXT_H

#include <string>

// The maker's name, as its messages start, and the file it writes.
inline constexpr char program[] = "photoviewer-catalogue";
inline constexpr char catalogueName[] = "photos.xml";

// The system's own text for the errors a maker meets, as a French system
// says them (glibc's French messages); the process runs in the "C" locale,
// whose texts are English. Others as the system gives them.
std::string systemText(int error);

// True when `text` is valid UTF-8; with `xml`, also only made of characters
// an XML 1.0 document can hold (no control characters but tab, line feed
// and carriage return).
bool isText(const std::string& text, bool xml);

// A file name as shown in messages: control characters, and the bytes of
// a name that is not UTF-8, are escaped so that a hostile name cannot
// rewrite the terminal.
std::string shown(const std::string& name);

std::string systemError(const char* what, int error);

// The label of a picture: its file name without the last extension. A
// leading dot starts a name, not an extension.
std::string labelOf(const std::string& file);

// The last component of a path relative to the folder.
std::string baseName(const std::string& path);

#endif
