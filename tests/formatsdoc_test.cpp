// The README and the man pages list the formats of the program's format
// table.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docs/formatsdoc.h"
#include "picture/formattable.h"

namespace {

std::string sourceFile(const std::string& path)
{
    std::ifstream in(std::string(PHOTOVIEWER_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Document
{
    const char* file;
    const char* begin;
    const char* end;
    std::string block;     // what the table writes there
    bool french;
    bool roff;
};

std::vector<Document> documents()
{
    return {
        {"README.md", formatsMarkdownBegin, formatsMarkdownEnd, formatsMarkdown(), false, false},
        {"data/man/photoviewer.1", formatsManBegin, formatsManEnd, formatsManPage(), false, true},
        {"data/man/fr/photoviewer.1", formatsManBegin, formatsManEnd, formatsManPageFrench(), true,
         true},
    };
}

TEST(FormatsDoc, TheReadmeAndTheManPagesHoldTheFormatTable)
{
    for (const Document& d : documents()) {
        std::string block;
        ASSERT_TRUE(blockBetween(sourceFile(d.file), d.begin, d.end, block))
            << d.file << " has no block of formats";
        EXPECT_EQ(block, d.block) << d.file << " differs from the format table: run formats_doc";
    }
}

// Read from the documents themselves: a format added to the table and not
// written into them is missing there, whatever the writer makes of it.
TEST(FormatsDoc, EveryFormatOfTheTableIsNamedInEachDocument)
{
    for (const Document& d : documents()) {
        std::string block;
        ASSERT_TRUE(blockBetween(sourceFile(d.file), d.begin, d.end, block)) << d.file;
        for (const PictureFormat& format : pictureFormats()) {
            const std::string name = !d.roff   ? std::string("| ") + format.name + " |"
                                     : d.french ? ".B " + roff(format.nameFrench) + "\n"
                                                : ".B " + roff(format.name) + "\n";
            EXPECT_NE(block.find(name), std::string::npos) << d.file << " lacks " << format.name;
            if (format.library) {
                EXPECT_NE(block.find(format.library), std::string::npos)
                    << d.file << " does not say that " << format.library << " decodes "
                    << format.name;
            }
        }
    }
}

}
