/*
 * Writes the picture format table as a Markdown table and as tagged roff paragraphs in English and
 * French, one entry a format in the table's order. A format without a library is put down to the
 * viewer's own reader.
 */
#include "docs/formatsdoc.h"

#include "picture/formattable.h"

const char* const formatsMarkdownBegin = "<!-- The picture formats, written from the program's "
                                         "format table by formats_doc: edit src/picture/formattable.cpp -->";
const char* const formatsMarkdownEnd = "<!-- end of the formats -->";
// A roff comment, so the marker line does not show in the page.
const char* const formatsManBegin =
    ".\\\" The picture formats, written from the program's format table by formats_doc";
const char* const formatsManEnd = ".\\\" end of the formats";

std::string formatsMarkdown()
{
    std::string out = "| format | decoded by |\n|---|---|\n";
    for (const PictureFormat& format : pictureFormats())
        out += std::string("| ") + format.name + " | " +
               (format.library ? format.library : "the viewer's own reader") + " |\n";
    // A blank line ends the table before the closing marker.
    return out + "\n";
}

std::string formatsManPage()
{
    std::string out;
    for (const PictureFormat& format : pictureFormats())
        out += ".TP\n.B " + roff(format.name) + "\n" +
               wrapped(roff(format.library ? format.library : "the viewer's own reader") + ".");
    return out;
}

std::string formatsManPageFrench()
{
    std::string out;
    // Escaping comes before wrapping, so the width counts the escapes: "\[u00E9]" takes eight
    // characters of a line.
    for (const PictureFormat& format : pictureFormats())
        out += ".TP\n.B " + roff(format.nameFrench) + "\n" +
               wrapped((format.library ? roff(format.library) : roff(L"le lecteur propre au visualiseur")) +
                       ".");
    return out;
}
