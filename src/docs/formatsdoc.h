#ifndef PHOTOVIEWER_FORMATSDOC_H
#define PHOTOVIEWER_FORMATSDOC_H

#include <string>

#include "docs/docblock.h"   // the blocks they are written in

// The format table (picture/formattable.h) written for the README (a
// Markdown table: each format and what decodes it) and for the viewer's
// English and French man pages (roff, a tagged paragraph a format).
std::string formatsMarkdown();
std::string formatsManPage();
std::string formatsManPageFrench();

// The lines that open and close the table's block in each document.
extern const char* const formatsMarkdownBegin;
extern const char* const formatsMarkdownEnd;
extern const char* const formatsManBegin;
extern const char* const formatsManEnd;

#endif
