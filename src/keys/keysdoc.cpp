/*
 * Turns the key table into documentation text: a Markdown table per place, and man page sections
 * in two languages. Each function walks the places in order and rescans the whole table for each,
 * so entries keep their table order within a place, and a place without actions still gets its
 * heading.
 */
#include "keys/keysdoc.h"

#include "docs/docblock.h"
#include "keys/keytable.h"

const char* const markdownBegin =
    "<!-- The keys, written from the program's key table by keys_doc: edit src/keys/keytable.cpp -->";
const char* const markdownEnd = "<!-- end of the keys -->";
const char* const manBegin = ".\\\" The keys, written from the program's key table by keys_doc";
const char* const manEnd = ".\\\" end of the keys";

std::string keysMarkdown()
{
    std::string out;
    for (const KeyPlace place : keyPlaces()) {
        // Markdown needs the blank line between title and table; cell texts go in unescaped, so a
        // | in one would split its cell.
        out += std::string("\n**") + placeTitleEnglish(place) + "**\n\n| keys and mouse | does |\n|---|---|\n";
        for (const KeyAction& action : keyTable())
            if (action.place == place)
                out += std::string("| ") + action.keysEnglish + " | " + action.doesEnglish + " |\n";
    }
    out += "\n";
    return out;
}

std::string keysManPage()
{
    std::string out;
    for (const KeyPlace place : keyPlaces()) {
        out += std::string(".SS ") + roff(placeTitleEnglish(place)) + "\n";
        // .TP takes the next line as its tag, so .B must follow directly. Only the texts pass
        // through roff, never the macros.
        for (const KeyAction& action : keyTable())
            if (action.place == place)
                out += ".TP\n.B " + roff(action.keysEnglish) + "\n" +
                       wrapped(roff(action.doesEnglish) + ".");
    }
    return out;
}

std::string keysManPageFrench()
{
    std::string out;
    for (const KeyPlace place : keyPlaces()) {
        out += std::string(".SS ") + roff(placeTitle(place)) + "\n";
        // The full stop is added here, so the table's descriptions should end without one.
        for (const KeyAction& action : keyTable())
            if (action.place == place)
                out += ".TP\n.B " + roff(action.keys) + "\n" + wrapped(roff(action.does) + ".");
    }
    return out;
}
