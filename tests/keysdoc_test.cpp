// The README and the man pages list the keys of the program's key table.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "keys/keysdoc.h"
#include "keys/keytable.h"

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(KeysDoc, TheReadmeAndTheManPageHoldTheKeyTable)
{
    const struct
    {
        const char* file;
        const char* begin;
        const char* end;
        std::string block;
    } documents[] = {
        {"README.md", markdownBegin, markdownEnd, keysMarkdown()},
        {"data/man/photoviewer.1", manBegin, manEnd, keysManPage()},
        {"data/man/fr/photoviewer.1", manBegin, manEnd, keysManPageFrench()},
    };
    for (const auto& d : documents) {
        std::string block;
        ASSERT_TRUE(blockBetween(fileText(std::string(PHOTOVIEWER_SOURCE_DIR) + "/" + d.file), d.begin,
                                 d.end, block))
            << d.file << " has no block of keys";
        EXPECT_EQ(block, d.block) << d.file << " differs from the key table: run keys_doc";
    }
}

TEST(KeysDoc, TheManPageWritesKeysAsRoffShowsThem)
{
    const std::string man = keysManPage();
    for (const KeyPlace place : keyPlaces())
        EXPECT_NE(man.find(std::string(".SS ") + placeTitleEnglish(place) + "\n"), std::string::npos);
    // A hyphen is the minus sign that a key name means; a bare one would
    // be a hyphen, which man shows as another character.
    EXPECT_NE(man.find(".B Ctrl++, Ctrl+=, Ctrl+\\-\n"), std::string::npos);
    EXPECT_EQ(man.find("Ctrl+-"), std::string::npos);
}

TEST(KeysDoc, ABlockIsReplacedBetweenItsLinesOnly)
{
    std::string document = "a\nBEGIN\nold\nlines\nEND\nz\n";
    ASSERT_TRUE(replaceBlock(document, "BEGIN", "END", "new\n"));
    EXPECT_EQ(document, "a\nBEGIN\nnew\nEND\nz\n");
    std::string block;
    EXPECT_TRUE(blockBetween(document, "BEGIN", "END", block));
    EXPECT_EQ(block, "new\n");
    // The markers are whole lines: a line that only holds them is not one.
    std::string other = "xBEGIN\nold\nEND\n";
    EXPECT_FALSE(replaceBlock(other, "BEGIN", "END", "new\n"));
    EXPECT_FALSE(blockBetween("BEGIN\nnever closed\n", "BEGIN", "END", block));
}

}
