#include "keys/keysdoc.h"

#include <cstdio>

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
        out += std::string("\n**") + placeTitleEnglish(place) + "**\n\n| keys and mouse | does |\n|---|---|\n";
        for (const KeyAction& action : keyTable())
            if (action.place == place)
                out += std::string("| ") + action.keysEnglish + " | " + action.doesEnglish + " |\n";
    }
    out += "\n";
    return out;
}

// A text as roff shows it: a hyphen is a minus sign there, and a line that
// starts with a dot or an apostrophe would be a request.
static std::string roff(const std::string& text)
{
    std::string out;
    if (!text.empty() && (text[0] == '.' || text[0] == '\''))
        out = "\\&";
    for (const char c : text) {
        if (c == '-' || c == '\\')
            out += '\\';
        out += c == '\\' ? 'e' : c;
    }
    return out;
}

// Text lines of man pages are kept short: `text` broken at spaces.
static std::string wrapped(const std::string& text, size_t width = 72)
{
    std::string out, line;
    size_t from = 0;
    while (from <= text.size()) {
        size_t space = text.find(' ', from);
        if (space == std::string::npos)
            space = text.size();
        const std::string word = text.substr(from, space - from);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = space + 1;
    }
    return out + line + "\n";
}

std::string keysManPage()
{
    std::string out;
    for (const KeyPlace place : keyPlaces()) {
        out += std::string(".SS ") + roff(placeTitleEnglish(place)) + "\n";
        for (const KeyAction& action : keyTable())
            if (action.place == place)
                out += ".TP\n.B " + roff(action.keysEnglish) + "\n" +
                       wrapped(roff(action.doesEnglish) + ".");
    }
    return out;
}

// A French text as roff shows it, in plain ASCII: each character past
// ASCII written as its code point (\[u00E9] for "é"), the rest as roff().
static std::string roff(const wchar_t* text)
{
    std::string out;
    if (text[0] == L'.' || text[0] == L'\'')
        out = "\\&";
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (*c == L'-' || *c == L'\\') {
            out += *c == L'-' ? "\\-" : "\\e";
        } else if (*c < 0x80) {
            out += static_cast<char>(*c);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "\\[u%04X]", static_cast<unsigned>(*c));
            out += code;
        }
    }
    return out;
}

std::string keysManPageFrench()
{
    std::string out;
    for (const KeyPlace place : keyPlaces()) {
        out += std::string(".SS ") + roff(placeTitle(place)) + "\n";
        for (const KeyAction& action : keyTable())
            if (action.place == place)
                out += ".TP\n.B " + roff(action.keys) + "\n" + wrapped(roff(action.does) + ".");
    }
    return out;
}

// Where the line `line` starts in `document`, or npos.
static size_t lineAt(const std::string& document, const std::string& line, size_t from)
{
    for (size_t at = document.find(line, from); at != std::string::npos;
         at = document.find(line, at + 1)) {
        const bool starts = at == 0 || document[at - 1] == '\n';
        const size_t after = at + line.size();
        if (starts && (after == document.size() || document[after] == '\n'))
            return at;
    }
    return std::string::npos;
}

// The block's first and past-the-end offsets.
static bool blockRange(const std::string& document, const std::string& begin,
                       const std::string& end, size_t& first, size_t& last)
{
    const size_t open = lineAt(document, begin, 0);
    if (open == std::string::npos)
        return false;
    first = open + begin.size() + 1;
    if (first > document.size())
        return false;
    last = lineAt(document, end, first);
    return last != std::string::npos;
}

bool blockBetween(const std::string& document, const std::string& begin, const std::string& end,
                  std::string& block)
{
    size_t first = 0, last = 0;
    if (!blockRange(document, begin, end, first, last))
        return false;
    block = document.substr(first, last - first);
    return true;
}

bool replaceBlock(std::string& document, const std::string& begin, const std::string& end,
                  const std::string& block)
{
    size_t first = 0, last = 0;
    if (!blockRange(document, begin, end, first, last))
        return false;
    document.replace(first, last - first, block);
    return true;
}
