/*
 * Escapes text for roff, breaks it into short lines, and swaps the block between two marker lines
 * of a document. rewriteBlock loads a whole file, has replaceBlock change the text in memory and
 * writes the result back. replaceBlock and blockBetween both get their offsets from blockRange,
 * which finds the markers as whole lines through lineAt. The text stays as it was unless the
 * opening marker is found with the closing one after it.
 */
#include "docs/docblock.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

std::string roff(const std::string& text)
{
    std::string out;
    if (!text.empty() && (text[0] == '.' || text[0] == '\''))
        out = "\\&";
    for (const char c : text) {
        if (c == '-' || c == '\\')
            out += '\\';
        // The backslash goes out first: "a-b" becomes "a\-b", and a backslash becomes "\e", which
        // roff prints as a backslash.
        out += c == '\\' ? 'e' : c;
    }
    return out;
}

std::string wrapped(const std::string& text, std::size_t width)
{
    std::string out, line;
    size_t from = 0;
    // The test is <= so that an empty text still makes one pass, with an empty word, and gives a
    // single newline.
    while (from <= text.size()) {
        size_t space = text.find(' ', from);
        if (space == std::string::npos)
            space = text.size();
        const std::string word = text.substr(from, space - from);
        // The 1 is the joining space: at width 10, "hello" and "world" need 11 and are parted.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = space + 1;
    }
    return out + line + "\n";
}

std::string roff(const wchar_t* text)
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
            // The longest code, eight hexadecimal digits, takes 12 characters and the ending null.
            char code[16];
            std::snprintf(code, sizeof code, "\\[u%04X]", static_cast<unsigned>(*c));
            out += code;
        }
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
    // The 1 steps over the marker's newline; a marker that ends the document without one is
    // refused just below.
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
    // The block must end with a newline, or the closing marker would join its last line and not be
    // found next time.
    document.replace(first, last - first, block);
    return true;
}

bool rewriteBlock(const char* program, const char* path, const char* begin, const char* end,
                  const std::string& block)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string document = text.str();
    if (!in || !replaceBlock(document, begin, end, block)) {
        std::cerr << program << ": " << path << ": no block between \"" << begin << "\" and \""
                  << end << "\"\n";
        return false;
    }
    // Opened after the new text is complete, since trunc empties the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << document;
    if (!out)
        std::cerr << program << ": " << path << ": cannot be written\n";
    return bool(out);
}
