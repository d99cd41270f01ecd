/*
 * Finds what is wrong with a catalogue in two passes and returns it as French messages with their
 * positions. The first pass drives expat over the raw bytes: onStart and onEnd fill a Scan with
 * the root's name and the place of each photo, and a parse error becomes one fault through
 * malformed(). The second reads the same file with readCatalogueTexts, which gives the texts but
 * no places. checkCatalogue then pairs the two lists by index to test whether each photo's picture
 * exists. A fault before that pairing ends the check, so only the photo stage can report several.
 */
#include "catalogue/check.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <expat.h>

#include <wx/filefn.h>
#include <wx/log.h>

#include "catalogue/encoding.h"
#include "catalogue/path.h"
#include "catalogue/reader.h"

namespace {

// Where each photo element and its own img element start, found with the
// parser set up as the viewer's reader sets it up.
struct Where
{
    int line = 0, column = 0;
};

struct PhotoPlace
{
    Where photo, img;
    // False when the photo has no img of its own: its image name then carries over, and `img`
    // stays at 0, 0.
    bool hasImg = false;
};

struct Scan
{
    XML_Parser parser = nullptr;
    // Number of elements open now: 1 inside the root, 2 inside a photo, 3 inside one of its
    // fields.
    int depth = 0;
    bool tooDeep = false;
    std::string rootName;
    Where root;
    bool inPhoto = false;
    std::vector<PhotoPlace> photos;

    Where here() const
    {
        // Expat counts lines from 1 but columns from 0, hence the + 1.
        return {int(XML_GetCurrentLineNumber(parser)), int(XML_GetCurrentColumnNumber(parser)) + 1};
    }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**)
{
    auto* s = static_cast<Scan*>(data);
    if (++s->depth > maxCatalogueDepth) {
        s->tooDeep = true;
        // XML_FALSE makes the stop final: XML_Parse returns an error, and `tooDeep` tells
        // checkCatalogue that it was no syntax error.
        XML_StopParser(s->parser, XML_FALSE);
        return;
    }
    if (s->depth == 1) {
        s->rootName = name;
        s->root = s->here();
    } else if (s->depth == 2 && s->rootName == "photos") {
        // Set again for each child of the root, so that an img inside some other element is not
        // credited to the last photo.
        s->inPhoto = std::strcmp(name, "photo") == 0;
        if (s->inPhoto)
            s->photos.push_back({s->here(), {}, false});
    } else if (s->depth == 3 && s->inPhoto && std::strcmp(name, "img") == 0) {
        // A field given twice keeps its last value.
        s->photos.back().img = s->here();
        s->photos.back().hasImg = true;
    }
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    auto* s = static_cast<Scan*>(data);
    // Tests the depth before lowering it: 2 means the end tag of a child of the root.
    if (s->depth-- == 2)
        s->inPhoto = false;
}

// Empty, but registering it has an effect: with a default handler set, expat does not expand
// entities defined in the document, so elements inside them never reach onStart.
void XMLCALL onDefault(void*, const XML_Char*, int) {}

// The document's encoding as the parser reads it: UTF-16 by its mark or
// first bytes, else as declared, else UTF-8.
wxString declaredEncoding(const std::string& bytes)
{
    // The last two patterns are UTF-16 without a mark, where "<" takes two bytes, one of them
    // zero.
    if (bytes.size() >= 2 && ((bytes[0] == '\xff' && bytes[1] == '\xfe') ||
                              (bytes[0] == '\xfe' && bytes[1] == '\xff') ||
                              (bytes[0] == '<' && bytes[1] == '\0') ||
                              (bytes[0] == '\0' && bytes[1] == '<')))
        return "UTF-16";
    // Looks for a "?>" that starts at offset 200 or before; a declaration that ends later is not
    // seen, and UTF-8 is returned.
    const size_t end = bytes.rfind("?>", 200);
    if (bytes.compare(0, 5, "<?xml") == 0 && end != std::string::npos) {
        const std::string decl = bytes.substr(0, end);
        const size_t at = decl.find("encoding");
        const size_t quote = at == std::string::npos ? at : decl.find_first_of("\"'", at);
        if (quote != std::string::npos) {
            const size_t close = decl.find(decl[quote], quote + 1);
            if (close != std::string::npos)
                return wxString::FromUTF8(decl.substr(quote + 1, close - quote - 1));
        }
    }
    return "UTF-8";
}

wxString quoted(const wxString& text)
{
    return wxString::FromUTF8("« ") + text + wxString::FromUTF8(" »");
}

// The parser's error, said for someone who edits the file by hand.
wxString malformed(XML_Error code, const std::string& bytes, long at, const wxString& encoding)
{
    // 0 stands for no byte at that place, such as an error at the end of the file, and matches
    // neither special case below.
    const unsigned char c = at >= 0 && size_t(at) < bytes.size() ? bytes[size_t(at)] : 0;
    wxString what;
    if (c == '&' && (code == XML_ERROR_INVALID_TOKEN || code == XML_ERROR_SYNTAX))
        what = wxString::FromUTF8("un « & » seul n'est pas permis : écrivez « &amp; » "
                                  "(par exemple « Rock &amp; Roll »)");
    else if (c >= 0x80 && encoding.Upper() == "UTF-8" &&
             (code == XML_ERROR_INVALID_TOKEN || code == XML_ERROR_PARTIAL_CHAR))
        what = wxString::FromUTF8(
            "des octets qui ne sont pas de l'UTF-8, l'encodage que le fichier annonce : "
            "enregistrez-le en UTF-8, ou déclarez son encodage en tête "
            "(<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?> pour du Latin-1)");
    else {
        switch (code) {
        case XML_ERROR_NO_ELEMENTS:
            what = wxString::FromUTF8("le fichier est vide, ou finit avant la fin de ses éléments");
            break;
        case XML_ERROR_TAG_MISMATCH:
            what = wxString::FromUTF8("cette balise fermante n'est pas celle de l'élément ouvert");
            break;
        case XML_ERROR_UNCLOSED_TOKEN:
            what = wxString::FromUTF8("une balise commencée n'est pas terminée");
            break;
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
            what = wxString::FromUTF8("du contenu après la fin de l'élément racine");
            break;
        case XML_ERROR_UNDEFINED_ENTITY:
            what = wxString::FromUTF8("une entité inconnue : seules &amp; &lt; &gt; &quot; et "
                                      "&apos; sont connues");
            break;
        case XML_ERROR_BAD_CHAR_REF:
            what = wxString::FromUTF8("une référence de caractère qui ne désigne aucun caractère permis");
            break;
        case XML_ERROR_UNCLOSED_CDATA_SECTION:
            what = wxString::FromUTF8("une section CDATA qui n'est pas fermée");
            break;
        case XML_ERROR_UNKNOWN_ENCODING:
            what = wxString::FromUTF8("un encodage inconnu : ") + encoding;
            break;
        case XML_ERROR_INCORRECT_ENCODING:
            what = wxString::FromUTF8("le contenu n'est pas dans l'encodage déclaré, ") + encoding;
            break;
        case XML_ERROR_DUPLICATE_ATTRIBUTE:
            what = wxString::FromUTF8("un attribut donné deux fois");
            break;
        case XML_ERROR_INVALID_TOKEN:
            what = wxString::FromUTF8("un caractère qui n'est pas permis à cet endroit");
            break;
        // Codes without a French sentence above show expat's own English text.
        default:
            what = wxString::FromUTF8("erreur de syntaxe (") +
                   wxString::FromUTF8(XML_ErrorString(code)) + ")";
        }
    }
    return wxString::FromUTF8("fichier mal formé : ") + what;
}

// Collects what the viewer's reader logs, to tell why it refuses a file.
class Reports : public wxLog
{
public:
    Reports() : previous(wxLog::SetActiveTarget(this)) {}
    ~Reports() override { wxLog::SetActiveTarget(previous); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    wxString all;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Lower values are more severe: errors and warnings are kept, plain messages and below are
        // dropped.
        if (level <= wxLOG_Warning)
            all += (all.empty() ? "" : "; ") + msg;
    }

private:
    wxLog* previous;
};

}  // namespace

std::vector<CatalogueFault> checkCatalogue(const wxString& file, const wxString& folder)
{
    std::vector<CatalogueFault> faults;
    const auto fault = [&](int line, int column, const wxString& what) {
        faults.push_back({line, column, what});
    };
    if (!wxFileExists(file)) {
        fault(0, 0, wxString::FromUTF8("fichier introuvable"));
        return faults;
    }
    std::string bytes;
    {
        std::ifstream in(std::string(file.fn_str()), std::ios::binary);
        if (!in) {
            fault(0, 0, wxString::FromUTF8("illisible : ") + wxString(std::strerror(errno)));
            return faults;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Scan scan;
    scan.parser = XML_ParserCreate(nullptr);
    if (!scan.parser) {
        fault(0, 0, wxString::FromUTF8("mémoire insuffisante pour le lire"));
        return faults;
    }
    XML_SetUserData(scan.parser, &scan);
    XML_SetElementHandler(scan.parser, onStart, onEnd);
    XML_SetDefaultHandler(scan.parser, onDefault);
    XML_SetUnknownEncodingHandler(scan.parser, readUnknownEncoding, nullptr);
    bool wellFormed = true;
    // XML_Parse takes its length as an int, so the document goes in by pieces of 1 MiB. A file of
    // 2.5 MiB makes three calls, and only the third, where done + n equals the size, is flagged as
    // final.
    const size_t piece = 1 << 20;
    // The done == 0 test lets an empty file through once: that final call of length 0 makes expat
    // report that there are no elements.
    for (size_t done = 0; wellFormed && (done == 0 || done < bytes.size()); done += piece) {
        const size_t n = std::min(piece, bytes.size() - done);
        if (XML_Parse(scan.parser, bytes.data() + done, int(n), done + n == bytes.size()) !=
            XML_STATUS_OK) {
            wellFormed = false;
            const Where at = scan.here();
            if (scan.tooDeep)
                fault(at.line, at.column,
                      wxString::Format(wxString::FromUTF8("fichier mal formé : des éléments "
                                                          "imbriqués sur plus de %d niveaux"),
                                       maxCatalogueDepth));
            else {
                // The parser stops past the "&" of a reference it cannot
                // read: the fault is shown at the "&" itself.
                long index = long(XML_GetCurrentByteIndex(scan.parser));
                int column = at.column;
                // The byte index counts from the start of the document, not of the piece, so it
                // can index `bytes`.
                long back = index;
                while (back > 0 && size_t(back) <= bytes.size() && index - back < 64 &&
                       (std::isalnum(static_cast<unsigned char>(bytes[size_t(back) - 1])) ||
                        std::strchr("#_-.:", bytes[size_t(back) - 1])))
                    --back;
                // If "&Roll" starts in column 3 and the parser stops in column 8, `back` has moved
                // over four letters to the "R", index - back + 1 is 5, and the column becomes 3.
                // The column test keeps the result at 1 or more.
                if (back > 0 && size_t(back) <= bytes.size() && bytes[size_t(back) - 1] == '&' &&
                    column > index - back + 1) {
                    column -= int(index - back + 1);
                    index = back - 1;
                }
                fault(at.line, column,
                      malformed(XML_GetErrorCode(scan.parser), bytes, index, declaredEncoding(bytes)));
            }
        }
    }
    XML_ParserFree(scan.parser);
    if (!wellFormed)
        return faults;
    if (scan.rootName != "photos") {
        fault(scan.root.line, scan.root.column,
              wxString::FromUTF8("l'élément racine est <") + wxString::FromUTF8(scan.rootName) +
                  wxString::FromUTF8(">, et non <photos> : le visualiseur n'y trouve aucune photo"));
        return faults;
    }

    // The texts as the viewer's reader gives them: each photo's own, or
    // those it carries over from the photo before.
    std::vector<PhotoTexts> texts;
    {
        // Lives only for this block: the previous log target is back before the pictures are
        // looked up.
        Reports reports;
        if (!readCatalogueTexts(file, texts)) {
            fault(0, 0, wxString::FromUTF8("le visualiseur ne peut pas le lire (") + reports.all + ")");
            return faults;
        }
    }
    // The pairing relies on both passes listing the photos in the same order; the double bound
    // keeps the index inside both lists.
    for (size_t i = 0; i < texts.size() && i < scan.photos.size(); ++i) {
        const wxString& img = texts[i].fields[1];
        const PhotoPlace& place = scan.photos[i];
        // Without an img of its own, the photo's start tag is shown, since the name was set
        // elsewhere.
        const Where at = place.hasImg ? place.img : place.photo;
        const wxString photo = wxString::Format(wxString::FromUTF8("photo %zu (%s) : "), i + 1,
                                                quoted(texts[i].fields[0]));
        if (img.empty()) {
            fault(at.line, at.column, photo + wxString::FromUTF8("elle ne nomme aucune image"));
            continue;
        }
        const wxString resolved = resolvePicturePath(img, folder);
        // The resolved path may be relative to `folder`, so the folder is put back before the
        // test: "a.jpg" in "/data" is looked for as "/data/a.jpg".
        const wxString path =
            resolved.StartsWith("/") || folder.empty() ? resolved : folder + "/" + resolved;
        if (!wxFileExists(path))
            fault(at.line, at.column,
                  photo + wxString::FromUTF8("aucun fichier ne s'appelle ") + quoted(img) +
                      (place.hasImg ? wxString()
                                    : wxString::FromUTF8(" (le nom vient de la photo précédente)")));
    }
    return faults;
}

wxString describeFault(const wxString& file, const CatalogueFault& fault)
{
    if (fault.line <= 0)
        return file + " : " + fault.what;
    return wxString::Format(wxString::FromUTF8("%s, ligne %d, colonne %d : %s"), file, fault.line,
                            fault.column, fault.what);
}
