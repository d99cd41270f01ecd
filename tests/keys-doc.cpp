// Writes the program's key table into the README and the viewer's man
// pages, between their marker lines:
// keys_doc README.md data/man/photoviewer.1 data/man/fr/photoviewer.1
// (the keysdoc tests fail until it is run after a change of the table).

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "keys/keysdoc.h"

static bool rewrite(const char* path, const char* begin, const char* end, const std::string& block)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string document = text.str();
    if (!in || !replaceBlock(document, begin, end, block)) {
        std::cerr << "keys_doc: " << path << ": no block between \"" << begin << "\" and \"" << end
                  << "\"\n";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << document;
    return bool(out);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: keys_doc README.md data/man/photoviewer.1 data/man/fr/photoviewer.1\n";
        return 2;
    }
    const bool readme = rewrite(argv[1], markdownBegin, markdownEnd, keysMarkdown());
    const bool man = rewrite(argv[2], manBegin, manEnd, keysManPage());
    const bool french = rewrite(argv[3], manBegin, manEnd, keysManPageFrench());
    return readme && man && french ? 0 : 1;
}
