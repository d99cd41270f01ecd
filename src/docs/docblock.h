#ifndef PHOTOVIEWER_DOCBLOCK_H
#define PHOTOVIEWER_DOCBLOCK_H

#include <cstddef>
#include <string>

// The blocks that the program's tables write into the README and the man
// pages, between marker lines, and the roff they are written in.

// A text as roff shows it: a hyphen is a minus sign there, and a line that
// starts with a dot or an apostrophe would be a request.
std::string roff(const std::string& text);
// A French text as roff shows it, in plain ASCII: each character past
// ASCII written as its code point (\[u00E9] for "é"), the rest as above.
std::string roff(const wchar_t* text);

// Text lines of man pages are kept short: `text` broken at spaces into
// lines of at most `width` characters (a longer word on a line of its own),
// each ended by a newline.
std::string wrapped(const std::string& text, std::size_t width = 72);

// What lies between the line `begin` and the line `end` of `document`
// (both lines left out); false when either is missing.
bool blockBetween(const std::string& document, const std::string& begin, const std::string& end,
                  std::string& block);

// Replaces what lies between those lines with `block`; false when either is missing.
bool replaceBlock(std::string& document, const std::string& begin, const std::string& end,
                  const std::string& block);

// Replaces that block in the file at `path`; false, with a line on
// standard error naming `program`, when the file cannot be read or written
// or has no such block.
bool rewriteBlock(const char* program, const char* path, const char* begin, const char* end,
                  const std::string& block);

#endif
