/*
 * Adds photo elements to an XML catalogue by splicing bytes into it, so that the rest of the
 * document is copied unchanged. appendPhotos has locate parse the document into a Layout, whose
 * byte offsets say where to cut and whose leads say how to indent. The new elements are built in
 * UTF-8, converted by encode to the document's own encoding, spliced in, and the result is parsed
 * again before success is reported. Separately, catalogueComments collects the text of the
 * comments with a parser of its own, and unescapedMarkup turns references in a string back into
 * characters without any parser.
 */
#include "appendphotos.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include <expat.h>

#include <wx/strconv.h>
#include <wx/string.h>

#include "catalogue/encoding.h"

namespace {

// Where things are in a catalogue document, and how it lays out its photos:
// the white space before the last photo, before its first field, and before
// the root's closing tag. Positions are byte offsets in the document.
struct Layout
{
    std::string encoding;   // as declared; empty when not
    std::string rootName;
    long rootStart = -1;
    int rootStartLength = 0;
    long rootEnd = -1;
    int rootEndLength = 0;   // 0: the root is an empty-element tag
    int photos = 0;
    bool havePhoto = false, haveField = false;
    std::string photoLead, fieldLead, closeLead;

    // Working state of the handlers. The parser is kept here because they receive only this struct
    // and must ask the parser for byte positions; it is null outside locate.
    XML_Parser parser = nullptr;
    int depth = 0;
    bool inPhoto = false;
    std::string pending[4];   // text read since the last markup, at depths 0 to 3
};

void XMLCALL onDeclaration(void* data, const XML_Char*, const XML_Char* encoding, int)
{
    if (encoding)
        static_cast<Layout*>(data)->encoding = encoding;
}

// Takes the text pending at the parent's depth as this tag's lead, and empties the slot for its
// own content. Only elements directly under the root count as photos. There are four slots, so
// deeper tags leave them alone.
void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**)
{
    auto* l = static_cast<Layout*>(data);
    const int d = ++l->depth;
    std::string lead;
    if (d <= 4) {
        lead.swap(l->pending[d - 1]);
        if (d < 4)
            l->pending[d].clear();
    }
    if (d == 1) {
        l->rootName = name;
        l->rootStart = long(XML_GetCurrentByteIndex(l->parser));
        l->rootStartLength = XML_GetCurrentByteCount(l->parser);
    } else if (d == 2) {
        l->inPhoto = std::strcmp(name, "photo") == 0;
        // Each photo overwrites the lead of the one before, so the last one sets the style. The
        // field lead is not cleared here: fieldLead may come from an earlier photo and means
        // something only while haveField is true.
        if (l->inPhoto) {
            ++l->photos;
            l->havePhoto = true;
            l->haveField = false;
            l->photoLead = lead;
        }
    } else if (d == 3 && l->inPhoto && !l->haveField) {
        l->haveField = true;
        l->fieldLead = lead;
    }
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    auto* l = static_cast<Layout*>(data);
    const int d = l->depth--;
    // What is pending at depth 1 is the text between the last child and the root's closing tag.
    // rootEnd is the offset of that tag's first byte, which is where new photos go.
    if (d == 1) {
        l->closeLead = l->pending[1];
        l->rootEnd = long(XML_GetCurrentByteIndex(l->parser));
        l->rootEndLength = XML_GetCurrentByteCount(l->parser);
    }
    // Text after this closing tag belongs to the parent, and the next lead must start from here.
    if (d <= 4)
        l->pending[d - 1].clear();
}

// The parser may hand over one run of text in several calls, hence the append. It also turns each
// CR LF into a single line feed, so leads hold only '\n' whatever the file uses.
void XMLCALL onText(void* data, const XML_Char* text, int length)
{
    auto* l = static_cast<Layout*>(data);
    if (l->depth < 4)
        l->pending[l->depth].append(text, size_t(length));
}

// A comment or an instruction is markup too: the lead of the next tag is only what follows it.
void XMLCALL onOther(void* data, const XML_Char*)
{
    auto* l = static_cast<Layout*>(data);
    if (l->depth < 4)
        l->pending[l->depth].clear();
}

void XMLCALL onInstruction(void* data, const XML_Char* target, const XML_Char*)
{
    onOther(data, target);
}

// Parses the whole document in one call and fills the layout through the handlers. On false, `why`
// holds the reason and the layout may be half filled.
bool locate(const std::string& document, Layout& layout, std::string& why)
{
    // XML_Parse takes its length as an int.
    if (document.size() > size_t(INT_MAX)) {
        why = "le catalogue est trop grand";
        return false;
    }
    layout.parser = XML_ParserCreate(nullptr);
    if (!layout.parser) {
        why = "mémoire insuffisante";
        return false;
    }
    XML_SetUserData(layout.parser, &layout);
    XML_SetXmlDeclHandler(layout.parser, onDeclaration);
    XML_SetElementHandler(layout.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(layout.parser, onText);
    XML_SetCommentHandler(layout.parser, onOther);
    XML_SetProcessingInstructionHandler(layout.parser, onInstruction);
    // As the viewer's reader does.
    XML_SetUnknownEncodingHandler(layout.parser, readUnknownEncoding, nullptr);
    const bool ok = XML_Parse(layout.parser, document.data(), int(document.size()), XML_TRUE) ==
                    XML_STATUS_OK;
    // The error code lives in the parser, so it must be read before the parser is freed.
    if (!ok)
        why = std::string("mal formé : ") + XML_ErrorString(XML_GetErrorCode(layout.parser));
    XML_ParserFree(layout.parser);
    layout.parser = nullptr;
    return ok;
}

// The encoding the document's bytes are in, as the parser found it.
std::string encodingOf(const std::string& document, const std::string& declared)
{
    // Lists of char rather than string literals, because some of the patterns contain a zero byte.
    const auto starts = [&](std::initializer_list<char> bytes) {
        return document.size() >= bytes.size() &&
               std::equal(bytes.begin(), bytes.end(), document.begin());
    };
    if (starts({'\xef', '\xbb', '\xbf'}))
        return "UTF-8";
    // Without a byte order mark, UTF-16 shows itself by the zero byte beside the opening '<'. This
    // goes before the declared name, which does not give the byte order when it is just "UTF-16".
    if (starts({'\xff', '\xfe'}) || starts({'<', '\0'}))
        return "UTF-16LE";
    if (starts({'\xfe', '\xff'}) || starts({'\0', '<'}))
        return "UTF-16BE";
    return declared.empty() ? "UTF-8" : declared;
}

// White space before a tag: whether the tag starts a line, and its indentation.
struct Lead
{
    bool ownLine = false;
    std::string indent;
};

// "\n\n    " gives a line of its own with four spaces of indentation; "" or "  " without a line
// feed gives neither; "\n  abc" has text before the tag, so it does not count as a line of its
// own.
Lead leadOf(const std::string& text)
{
    Lead lead;
    const size_t newline = text.rfind('\n');
    if (newline == std::string::npos)
        return lead;
    lead.indent = text.substr(newline + 1);
    lead.ownLine = lead.indent.find_first_not_of(" \t") == std::string::npos;
    if (!lead.ownLine)
        lead.indent.clear();
    return lead;
}

// A field's text as markup. The viewer drops text made only of white
// space, so such a text goes in a CDATA section, which it keeps; a
// carriage return as a reference, since the parser would make a line
// feed of it.
std::string markup(const std::string& text)
{
    // Text of white space alone cannot contain "]]>", so it cannot end the section early. Empty
    // text would land here too, but appendPhotos writes that as an empty tag instead.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return "<![CDATA[" + text + "]]>";
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

// `text` (UTF-8) in the document's encoding, each character it lacks as a
// character reference.
bool encode(const wxCSConv& conv, const std::string& text, std::string& out)
{
    // FromUTF8 gives an empty string for invalid UTF-8, which the next test tells apart from text
    // that was empty to begin with. `out` is appended to, and may hold part of the text after a
    // failure.
    const wxString chars = wxString::FromUTF8(text);
    if (chars.empty() && !text.empty())
        return false;
    for (wxUniChar c : chars) {
        const wchar_t wc = wchar_t(c.GetValue());
        char bytes[16];
        const size_t n = conv.FromWChar(bytes, sizeof bytes, &wc, 1);
        if (n == wxCONV_FAILED || n == 0) {
            if (c.IsAscii())
                return false;   // not an encoding XML markup can be written in
            // The reference is all ASCII, so the recursion goes one level deep at most: the euro
            // sign becomes "&#8364;", and if one of those characters fails too, the test above
            // returns false.
            if (!encode(conv, "&#" + std::to_string(c.GetValue()) + ";", out))
                return false;
        } else {
            out.append(bytes, n);
        }
    }
    return true;
}

}  // namespace

bool appendPhotos(const std::string& document, const std::vector<NewPhoto>& photos,
                  std::string& result, std::string& why)
{
    Layout layout;
    if (!locate(document, layout, why))
        return false;
    if (layout.rootName != "photos") {
        why = "son élément racine n'est pas <photos>";
        return false;
    }
    const std::string encoding = encodingOf(document, layout.encoding);
    const wxCSConv conv(wxString::FromUTF8(encoding));
    // Tries the characters that markup and line ends need before anything is built.
    std::string probe;
    if (!conv.IsOk() || !encode(conv, "<\r\n>", probe)) {
        why = "impossible d'écrire dans son encodage, " + encoding;
        return false;
    }
    // Tested after the root and the encoding, so an empty list still reports a catalogue that
    // could not be added to.
    if (photos.empty()) {
        result = document;
        return true;
    }
    std::string crlf;
    encode(conv, "\r\n", crlf);
    // The line end is searched for as encoded bytes, but `nl` itself stays UTF-8 because it is
    // encoded along with the rest of `added`.
    const std::string nl = document.find(crlf) != std::string::npos ? "\r\n" : "\n";

    // The photos are laid out as the last one is; with none, as the maker
    // lays them out, inside the root's own layout.
    const bool selfClosing = layout.rootEndLength == 0;
    const Lead close = leadOf(layout.closeLead);
    const Lead photo = leadOf(layout.photoLead);
    const Lead field = leadOf(layout.fieldLead);
    const bool photosOnLines = layout.havePhoto ? photo.ownLine : close.ownLine || selfClosing;
    const std::string photoIndent = layout.havePhoto ? photo.indent : close.indent + "  ";
    const bool fieldsOnLines = layout.havePhoto ? layout.haveField && field.ownLine : photosOnLines;
    std::string fieldIndent;
    if (layout.havePhoto && layout.haveField && field.ownLine) {
        fieldIndent = field.indent;
    } else {
        // One level of indentation is what the photo has beyond the root's closing tag. With ""
        // and "\t" the fields get "\t\t"; with two and four spaces they get six. If the photo is
        // not indented deeper, two spaces are added.
        const bool nested = photoIndent.size() > close.indent.size() &&
                            photoIndent.compare(0, close.indent.size(), close.indent) == 0;
        fieldIndent = photoIndent + (nested ? photoIndent.substr(close.indent.size()) : "  ");
    }

    std::string added;   // UTF-8, encoded below
    static const char* const names[5] = {"nom", "img", "lieu", "date", "theme"};
    for (size_t i = 0; i < photos.size(); ++i) {
        const NewPhoto& p = photos[i];
        const std::string* texts[5] = {&p.nom, &p.img, &p.lieu, &p.date, &p.theme};
        std::string element = "<photo>";
        for (int f = 0; f < 5; ++f) {
            if (fieldsOnLines)
                element += nl + fieldIndent;
            element += texts[f]->empty()
                           ? "<" + std::string(names[f]) + "/>"
                           : "<" + std::string(names[f]) + ">" + markup(*texts[f]) + "</" +
                                 names[f] + ">";
        }
        if (fieldsOnLines)
            element += nl + photoIndent;
        element += "</photo>";

        // Before a closing tag on its own line, the document already holds that tag's indentation
        // at the insertion point. With two spaces there and photos at four, the first photo adds
        // only two, later ones their full four, and each ends its line.
        if (!photosOnLines)
            added += element;
        else if (close.ownLine && !selfClosing)
            // Written where the closing tag's indentation ends.
            added += (i == 0 ? (photoIndent.compare(0, close.indent.size(), close.indent) == 0
                                    ? photoIndent.substr(close.indent.size())
                                    : nl + photoIndent)
                             : photoIndent) +
                     element + nl;
        else
            added += nl + photoIndent + element;
    }
    // The first photo used up the closing tag's indentation, so it is written again for the tag
    // itself.
    if (photosOnLines && close.ownLine && !selfClosing && !photos.empty())
        added += close.indent;

    std::string bytes;
    size_t at = size_t(layout.rootEnd), replacedLength = 0;
    if (selfClosing) {
        // <photos/> becomes <photos>...</photos>.
        std::string tagEnd;
        if (!encode(conv, "/>", tagEnd)) {
            why = "impossible d'écrire dans son encodage, " + encoding;
            return false;
        }
        // For "<photos/>" at offset 0 the tag is 9 bytes long and "/>" takes 2, so the cut is at
        // 7. In UTF-16 the sizes double, which is why the encoded size is used.
        at = size_t(layout.rootStart + layout.rootStartLength) - tagEnd.size();
        if (document.compare(at, tagEnd.size(), tagEnd) != 0) {
            why = "la fin de son élément racine est introuvable";
            return false;
        }
        replacedLength = tagEnd.size();
        added = ">" + added + (photos.empty() ? "" : nl) + "</" + layout.rootName + ">";
    }
    if (!encode(conv, added, bytes)) {
        why = "le texte d'une nouvelle photo ne peut pas s'écrire dans l'encodage du catalogue, " + encoding;
        return false;
    }
    // Set before the check below, so callers may use `result` only when true is returned.
    result = document.substr(0, at) + bytes + document.substr(at + replacedLength);

    // The result must read as the document with these photos more.
    Layout check;
    // This also catches text that encodes well but that XML does not allow, such as most control
    // characters.
    if (!locate(result, check, why) || check.photos != layout.photos + int(photos.size()) ||
        check.rootName != layout.rootName) {
        why = "les photos ajoutées ne donneraient pas un catalogue que le visualiseur lit";
        return false;
    }
    return true;
}

namespace {

// The text is valid only during the call, so it is copied into the vector.
void XMLCALL onCommentText(void* data, const XML_Char* text)
{
    static_cast<std::vector<std::string>*>(data)->push_back(text);
}

// Splits the code point into groups of six bits behind a lead byte: 0xe9 becomes c3 a9. The caller
// keeps c at 0x10ffff or below, which four bytes can hold.
void appendUtf8(unsigned long c, std::string& out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | c >> 6);
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3f));
        out += char(0x80 | (c >> 6 & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

}  // namespace

// An empty result can mean no comments, a document too large, or one that does not parse: comments
// gathered before an error are dropped. References in them are left as written, since XML does not
// expand them in comments.
std::vector<std::string> catalogueComments(const std::string& document)
{
    std::vector<std::string> comments;
    if (document.size() > size_t(INT_MAX))
        return comments;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return comments;
    XML_SetUserData(parser, &comments);
    XML_SetCommentHandler(parser, onCommentText);
    XML_SetUnknownEncodingHandler(parser, readUnknownEncoding, nullptr);
    if (XML_Parse(parser, document.data(), int(document.size()), XML_TRUE) != XML_STATUS_OK)
        comments.clear();
    XML_ParserFree(parser);
    return comments;
}

// Makes a single pass and does not read its output again, so "&amp;lt;" gives "&lt;" and not "<".
// An unknown or malformed reference is kept as it stands.
std::string unescapedMarkup(const std::string& text)
{
    static const struct
    {
        const char* name;
        char c;
    } named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
        // A ';' further than 10 characters away is not taken as the end of this reference. The
        // longest code points still fit: in "&#1114111;" it is 9 away.
        if (end == std::string::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        const std::string ref = text.substr(i + 1, end - i - 1);
        bool done = false;
        for (const auto& n : named)
            if (ref == n.name) {
                out += n.c;
                done = true;
            }
        if (!done && ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string digits = ref.substr(hex ? 2 : 1);
            char* stop = nullptr;
            const unsigned long c = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            // `stop` must have reached the end, so "&#12a;" is left as text, as are zero and
            // values beyond the last code point.
            if (!digits.empty() && *stop == '\0' && c > 0 && c <= 0x10ffff) {
                appendUtf8(c, out);
                done = true;
            }
        }
        // Moves to the ';', which the loop's increment then passes. Otherwise only the '&' is
        // copied and the characters after it are read as usual.
        if (done)
            i = end;
        else
            out += text[i];
    }
    return out;
}
