// Writes the program's format table into the README and the viewer's man
// pages, between their marker lines:
// formats_doc README.md data/man/photoviewer.1 data/man/fr/photoviewer.1
// (the FormatsDoc tests fail until it is run after a change of the table).

#include <iostream>

#include "docs/formatsdoc.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: formats_doc README.md data/man/photoviewer.1 data/man/fr/photoviewer.1\n";
        return 2;
    }
    const char* const self = "formats_doc";
    const bool readme =
        rewriteBlock(self, argv[1], formatsMarkdownBegin, formatsMarkdownEnd, formatsMarkdown());
    const bool man = rewriteBlock(self, argv[2], formatsManBegin, formatsManEnd, formatsManPage());
    const bool french =
        rewriteBlock(self, argv[3], formatsManBegin, formatsManEnd, formatsManPageFrench());
    return readme && man && french ? 0 : 1;
}
