#ifndef PHOTOVIEWER_KEYSDOC_H
#define PHOTOVIEWER_KEYSDOC_H

#include <string>

#include "docs/docblock.h"   // the blocks they are written in

// The key table (keytable.h) written for the README (Markdown tables, one
// a place) and for the viewer's man page (roff, a subsection a place).
std::string keysMarkdown();
std::string keysManPage();
// The same subsections in French, for the French man page: the texts of the
// keys window, every character past ASCII written as its code point.
std::string keysManPageFrench();

// The lines that open and close the table's block in each document.
extern const char* const markdownBegin;
extern const char* const markdownEnd;
extern const char* const manBegin;
extern const char* const manEnd;

#endif
