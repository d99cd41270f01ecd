// Writes the program's key table into the README and the viewer's man
// pages, between their marker lines:
// keys_doc README.md data/man/photoviewer.1 data/man/fr/photoviewer.1
// (the keysdoc tests fail until it is run after a change of the table).

#include <iostream>

#include "keys/keysdoc.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: keys_doc README.md data/man/photoviewer.1 data/man/fr/photoviewer.1\n";
        return 2;
    }
    const bool readme = rewriteBlock("keys_doc", argv[1], markdownBegin, markdownEnd, keysMarkdown());
    const bool man = rewriteBlock("keys_doc", argv[2], manBegin, manEnd, keysManPage());
    const bool french = rewriteBlock("keys_doc", argv[3], manBegin, manEnd, keysManPageFrench());
    return readme && man && french ? 0 : 1;
}
