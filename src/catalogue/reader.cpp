#include "catalogue/reader.h"

#include <algorithm>
#include <iterator>

#include <expat.h>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/translation.h>
#include <wx/wfstream.h>

#include "catalogue/encoding.h"

namespace {

// The catalogue read straight from expat, the parser under the framework's
// XML module, as that module would read it into its node tree: the same
// names, the same texts, the same errors. The module itself is not used
// because it copies a whole text node again for every piece of it that the
// parser delivers (each line, each entity): a megabyte of text would take
// minutes. Nothing is kept of the document but the fields of its photos.
class CatalogueParser
{
public:
    explicit CatalogueParser(const wxString& path) : path(path) {}

    // Parses the whole document; false, with the parser's report in the
    // log, when it is not well-formed or nests too deep.
    bool parse(const char* bytes, size_t size);

    std::vector<PhotoTexts> photos;   // empty unless the root is "photos"

private:
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char**);
    static void XMLCALL onEnd(void* self, const XML_Char*);
    static void XMLCALL onText(void* self, const XML_Char* text, int length);
    static void XMLCALL onCdataStart(void* self);
    static void XMLCALL onCdataEnd(void* self) { static_cast<CatalogueParser*>(self)->endNode(); }
    static void XMLCALL onComment(void* self, const XML_Char*);
    static void XMLCALL onInstruction(void* self, const XML_Char*, const XML_Char*);
    static void XMLCALL onDefault(void*, const XML_Char*, int) {}

    // A node that is not text begins (or a text or CDATA node ends) among
    // the children of a field: later text starts a node of its own.
    void endNode()
    {
        if (depth == fieldDepth)
            appending = Append::none;
    }

    static constexpr int fieldDepth = 3;   // photos > photo > field
    enum class Append { none, toValue, elsewhere };

    int fieldIndex(const wxString& name) const;

    const wxString path;
    // The element names, looked up once: _() converts its text and looks
    // it up at each call, and there are several calls for every element.
    const wxString photosName = _("photos"), photoName = _("photo");
    const wxString fieldNames[5] = {_("nom"), _("img"), _("lieu"), _("date"), _("theme")};
    XML_Parser parser = nullptr;
    int depth = 0;
    bool tooDeep = false;
    bool rootIsPhotos = false;
    bool inPhoto = false;
    wxString running[5];   // the texts carried from one photo to the next
    int field = -1;        // which field the open field element sets
    bool haveValue = false;
    wxString value;        // its first text or CDATA child
    Append appending = Append::none;   // where the next piece of text goes
};

int CatalogueParser::fieldIndex(const wxString& name) const
{
    for (int i = 0; i < 5; ++i)
        if (name == fieldNames[i])
            return i;
    return -1;
}

void XMLCALL CatalogueParser::onStart(void* self, const XML_Char* rawName, const XML_Char**)
{
    auto* p = static_cast<CatalogueParser*>(self);
    p->endNode();
    if (++p->depth > maxCatalogueDepth) {
        // The node tree of such a document would be freed by recursion
        // deep enough to exhaust the stack; no real catalogue comes close.
        p->tooDeep = true;
        XML_StopParser(p->parser, XML_FALSE);
        return;
    }
    const wxString name = wxString::FromUTF8(rawName);
    if (p->depth == 1)
        p->rootIsPhotos = name == p->photosName;
    else if (p->depth == 2 && p->rootIsPhotos)
        p->inPhoto = name == p->photoName;
    else if (p->depth == fieldDepth && p->inPhoto) {
        p->field = p->fieldIndex(name);
        p->haveValue = false;
        p->value.clear();
        p->appending = Append::none;
    }
}

void XMLCALL CatalogueParser::onEnd(void* self, const XML_Char*)
{
    auto* p = static_cast<CatalogueParser*>(self);
    if (p->depth == fieldDepth && p->inPhoto && p->field >= 0) {
        p->running[p->field] = p->haveValue ? p->value : wxString();
        p->field = -1;
    } else if (p->depth == 2 && p->inPhoto) {
        PhotoTexts entry;
        std::copy(std::begin(p->running), std::end(p->running), std::begin(entry.fields));
        p->photos.push_back(std::move(entry));
        p->inPhoto = false;
    }
    --p->depth;
    p->endNode();
}

void XMLCALL CatalogueParser::onText(void* self, const XML_Char* text, int length)
{
    auto* p = static_cast<CatalogueParser*>(self);
    if (p->depth != fieldDepth || p->field < 0)
        return;
    const wxString piece = wxString::FromUTF8(text, size_t(length));
    switch (p->appending) {
    case Append::toValue:
        p->value += piece;
        break;
    case Append::elsewhere:
        break;
    case Append::none:
        // A text node begins, unless the piece is only white space.
        if (piece.find_first_not_of(" \t\r\n") == wxString::npos)
            break;
        if (!p->haveValue) {
            p->haveValue = true;
            p->value = piece;
            p->appending = Append::toValue;
        } else {
            p->appending = Append::elsewhere;
        }
        break;
    }
}

void XMLCALL CatalogueParser::onCdataStart(void* self)
{
    auto* p = static_cast<CatalogueParser*>(self);
    if (p->depth != fieldDepth || p->field < 0)
        return;
    // A CDATA node, kept even when it holds only white space.
    p->appending = p->haveValue ? Append::elsewhere : Append::toValue;
    p->haveValue = true;
}

void XMLCALL CatalogueParser::onComment(void* self, const XML_Char*)
{
    static_cast<CatalogueParser*>(self)->endNode();
}

void XMLCALL CatalogueParser::onInstruction(void* self, const XML_Char*, const XML_Char*)
{
    static_cast<CatalogueParser*>(self)->endNode();
}

bool CatalogueParser::parse(const char* bytes, size_t size)
{
    parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetCdataSectionHandler(parser, onCdataStart, onCdataEnd);
    XML_SetCommentHandler(parser, onComment);
    XML_SetProcessingInstructionHandler(parser, onInstruction);
    // With a default handler, references to entities that the document
    // declares are passed over, not expanded, as the XML module does.
    XML_SetDefaultHandler(parser, onDefault);
    XML_SetUnknownEncodingHandler(parser, readUnknownEncoding, nullptr);

    bool ok = true;
    const size_t piece = 1 << 20;
    for (size_t done = 0; ok && (done == 0 || done < size); done += piece) {
        const size_t n = std::min(piece, size - done);
        if (XML_Parse(parser, bytes + done, int(n), done + n == size) != XML_STATUS_OK) {
            ok = false;
            if (tooDeep)
                wxLogError(_("The catalogue '%s' nests its elements more than %d levels deep."),
                           path, maxCatalogueDepth);
            else
                wxLogError(_("XML parsing error: '%s' at line %d"),
                           wxString::FromUTF8(XML_ErrorString(XML_GetErrorCode(parser))),
                           int(XML_GetCurrentLineNumber(parser)));
        }
    }
    XML_ParserFree(parser);
    parser = nullptr;
    return ok;
}

}

// Reads the document at `path` whole and parses it; false, with the
// reports in the log, when it cannot be read or is not well-formed.
static bool parseCatalogue(const wxString& path, CatalogueParser& parser)
{
    wxMemoryBuffer document;
    {
        wxFileInputStream file(path);   // logs "can't open file" itself
        if (!file.IsOk())
            return false;
        wxMemoryOutputStream bytes;
        file.Read(bytes);
        const size_t size = bytes.GetSize();
        bytes.CopyTo(document.GetWriteBuf(size), size);
        document.UngetWriteBuf(size);
    }
    // The buffer is freed on return: the pictures need the memory more.
    return parser.parse(static_cast<const char*>(document.GetData()), document.GetDataLen());
}

bool readCatalogueTexts(const wxString& path, std::vector<PhotoTexts>& photos)
{
    CatalogueParser parser(path);
    if (!parseCatalogue(path, parser))
        return false;
    if (photos.empty())
        photos.swap(parser.photos);
    else
        std::move(parser.photos.begin(), parser.photos.end(), std::back_inserter(photos));
    return true;
}

