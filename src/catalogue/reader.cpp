#include "catalogue/reader.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <limits>
#include <new>

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/translation.h>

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
    const wxString fieldNames[photoFieldCount] = {_("nom"), _("img"), _("lieu"), _("date"), _("theme")};
    XML_Parser parser = nullptr;
    int depth = 0;
    bool tooDeep = false;
    bool rootIsPhotos = false;
    bool inPhoto = false;
    PhotoTexts running;   // the texts carried from one photo to the next
    int field = -1;        // which field the open field element sets
    bool haveValue = false;
    wxString value;        // its first text or CDATA child
    Append appending = Append::none;   // where the next piece of text goes
};

int CatalogueParser::fieldIndex(const wxString& name) const
{
    for (int i = 0; i < photoFieldCount; ++i)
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
        p->running.*photoFields[p->field] = p->haveValue ? p->value : wxString();
        p->field = -1;
    } else if (p->depth == 2 && p->inPhoto) {
        p->photos.push_back(p->running);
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

namespace {

// What kind of file that is not a regular one `mode` stands for, as the
// report names it.
wxString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "FIFO";
    if (S_ISSOCK(mode))
        return "socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "device";
    if (S_ISDIR(mode))
        return "directory";
    return "special file";
}

bool refuseSpecial(const wxString& path, mode_t mode)
{
    wxLogError(_("The catalogue '%s' is not a regular file but a %s: it is not read."), path,
               kindOf(mode));
    return false;
}

}

std::uint64_t catalogueNeed(std::uint64_t size)
{
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t fixed = std::uint64_t{1} << 20;
    return size > (most - fixed) / 5 ? most : size * 5 + fixed;
}

bool readCatalogueFile(const wxString& path, std::string& bytes, const CatalogueSizeCheck& mayRead)
{
    const std::string name(static_cast<const char*>(path.fn_str()));
    struct stat info;
    // Looked at before opening: opening a FIFO for reading waits for a
    // writer, and a socket cannot be opened at all.
    if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return refuseSpecial(path, info.st_mode);
    // O_NONBLOCK: should the file have been swapped for a FIFO meanwhile,
    // opening it does not wait; it is then refused below.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        wxLogSysError(_("can't open file '%s'"), path);   // as the framework's file says it
        return false;
    }
    struct Closer
    {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    if (fstat(fd, &info) != 0) {
        wxLogSysError(_("can't open file '%s'"), path);
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return refuseSpecial(path, info.st_mode);

    const std::uint64_t size = std::uint64_t(info.st_size);
    if ((mayRead && !mayRead(size)) || size > bytes.max_size()) {
        wxLogError(_("The catalogue '%s' (%llu bytes) is too large for the memory left: it is not read."),
                   path, static_cast<unsigned long long>(size));
        return false;
    }
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        wxLogError(_("The catalogue '%s' (%llu bytes) is too large for the memory left: it is not read."),
                   path, static_cast<unsigned long long>(size));
        return false;
    }
    // The size it had when opened is all that is read: a file that grows
    // meanwhile cannot make the read go on.
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            wxLogSysError(_("Read error on file '%s'"), path);
            return false;
        }
        if (n == 0)
            break;   // it shrank
        got += size_t(n);
    }
    bytes.resize(got);
    return true;
}

bool parseCatalogueTexts(const std::string& document, const wxString& path,
                         std::vector<PhotoTexts>& photos)
{
    CatalogueParser parser(path);
    if (!parser.parse(document.data(), document.size()))
        return false;
    if (photos.empty())
        photos.swap(parser.photos);
    else
        std::move(parser.photos.begin(), parser.photos.end(), std::back_inserter(photos));
    return true;
}

bool readCatalogueTexts(const wxString& path, std::vector<PhotoTexts>& photos,
                        const CatalogueSizeCheck& mayRead)
{
    std::string document;
    if (!readCatalogueFile(path, document, mayRead))
        return false;
    // The bytes are freed on return: the pictures need the memory more.
    return parseCatalogueTexts(document, path, photos);
}
