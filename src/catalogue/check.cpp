/*
 * Checks a catalogue in two readings of the same file and returns its faults in French.
 * checkCatalogue first runs expat over the bytes, where onStart and onEnd fill a Scan with the
 * place of each photo and field; a syntax error or a wrong root ends the check there. It then
 * takes the texts from the viewer's reader and pairs them by index with the scanned places.
 * wrongDeclaration compares the bytes with the declared encoding, and checkPhotos looks at labels,
 * carried fields and picture files. describeFault turns one fault into a line of text.
 */
#include "catalogue/check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include <sys/stat.h>

#include <expat.h>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/strconv.h>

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

// The element names, in the order of photoFields.
const char* const fieldNames[photoFieldCount] = {"nom", "img", "lieu", "date", "theme"};

// What the scan saw of one photo element. Its index in Scan::photos is what ties it to the
// reader's texts, so one entry must be added for each photo, in document order, even when the
// photo has no fields.
struct PhotoPlace
{
    Where photo;
    // Meaningful only where has is true for the same field; elsewhere it stays at 0, 0, so callers
    // fall back to the photo's own start.
    Where field[photoFieldCount];   // each field element's last start
    bool has[photoFieldCount] = {};
};

// The state the expat handlers share, passed to them as user data. parser must be set before
// here() is called, and the struct must outlive the parsing.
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
        // Expat counts lines from 1 but columns from 0, hence the 1 added to the column alone.
        return {int(XML_GetCurrentLineNumber(parser)), int(XML_GetCurrentColumnNumber(parser)) + 1};
    }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**)
{
    auto* s = static_cast<Scan*>(data);
    // The depth is raised before the test, so maxCatalogueDepth levels pass and the next one stops
    // the parser. The stop makes XML_Parse return an error, and tooDeep lets checkCatalogue tell
    // it from a syntax error.
    if (++s->depth > maxCatalogueDepth) {
        s->tooDeep = true;
        XML_StopParser(s->parser, XML_FALSE);
        return;
    }
    if (s->depth == 1) {
        s->rootName = name;
        s->root = s->here();
    } else if (s->depth == 2 && s->rootName == "photos") {
        // Another element under the root leaves inPhoto false, so a "nom" inside it is not taken
        // for a photo's field.
        s->inPhoto = std::strcmp(name, "photo") == 0;
        if (s->inPhoto) {
            s->photos.emplace_back();
            s->photos.back().photo = s->here();
        }
    } else if (s->depth == 3 && s->inPhoto) {
        // A field given twice keeps its last value.
        for (int f = 0; f < photoFieldCount; ++f) {
            if (std::strcmp(name, fieldNames[f]) == 0) {
                s->photos.back().field[f] = s->here();
                s->photos.back().has[f] = true;
            }
        }
    }
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    auto* s = static_cast<Scan*>(data);
    // The test sees the depth of the element being closed, before the decrement: closing a photo
    // compares 2 with 2, then leaves depth at 1. Closing a field compares 3 and keeps inPhoto.
    if (s->depth-- == 2)
        s->inPhoto = false;
}

// Does nothing with what it receives, but its presence matters: with a default handler set, expat
// passes references to internal general entities to it instead of expanding them, so elements
// inside such entities do not reach onStart.
void XMLCALL onDefault(void*, const XML_Char*, int) {}

// The document's encoding as the parser reads it: UTF-16 by its mark or
// first bytes, else as declared, else UTF-8.
wxString declaredEncoding(const std::string& bytes)
{
    if (bytes.size() >= 2 && ((bytes[0] == '\xff' && bytes[1] == '\xfe') ||
                              (bytes[0] == '\xfe' && bytes[1] == '\xff') ||
                              (bytes[0] == '<' && bytes[1] == '\0') ||
                              (bytes[0] == '\0' && bytes[1] == '<')))
        return "UTF-16";
    // The closing "?>" is sought no further than byte 200, so a large file is not searched
    // through. Without one there, or without "<?xml" as the very first bytes, the answer is UTF-8.
    const size_t end = bytes.rfind("?>", 200);
    if (bytes.compare(0, 5, "<?xml") == 0 && end != std::string::npos) {
        const std::string decl = bytes.substr(0, end);
        const size_t at = decl.find("encoding");
        // A missing "encoding" leaves npos in quote as well, which skips the rest. The value ends
        // at the same kind of quote that opened it, so both 'ISO-8859-1' and "ISO-8859-1" are
        // read.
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
    // The byte at fault, or 0 when the position is outside the text, which matches neither of the
    // two special cases below. It is unsigned so that the comparison with 0x80 works for bytes
    // above ASCII.
    const unsigned char c = at >= 0 && size_t(at) < bytes.size() ? bytes[size_t(at)] : 0;
    wxString what;
    // The error code is tested along with the byte, because a complete reference to an unknown
    // entity also starts with "&" but has its own message in the switch.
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
        // Codes without a French text of their own still get expat's English description, so no
        // error is told without a reason.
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
    // Takes the place of the active log target, and the destructor puts the former one back.
    // Messages are therefore captured only during the object's life, which should span just the
    // call being listened to. A copy would restore the target a second time, hence the deleted
    // copying.
    Reports() : previous(wxLog::SetActiveTarget(this)) {}
    ~Reports() override { wxLog::SetActiveTarget(previous); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    wxString all;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // In wxLog a smaller level is more severe, so this keeps errors and warnings and drops
        // information and debug messages.
        if (level <= wxLOG_Warning)
            all += (all.empty() ? "" : "; ") + msg;
    }

private:
    wxLog* previous;
};


wxString photoPrefix(size_t index, const wxString& label)
{
    // Indexes count from 0 and the user's photo numbers from 1: index 0 is told as "photo 1".
    return wxString::Format(wxString::FromUTF8("photo %zu (%s) : "), index + 1, quoted(label));
}

// Whether a is at or before b in the document, lines compared first. Equal places count as before,
// so a photo includes its own first character.
bool before(const Where& a, const Where& b)
{
    return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

// Whether the encoding named is one byte a character: under it, any byte
// reads as some character, so UTF-8 text reads as several.
bool singleByte(const wxString& encoding)
{
    // Names are compared in capitals and by their beginning, so "windows-1252" matches
    // "WINDOWS-125" and "iso-8859-15" matches "ISO-8859". A name that matches no family counts as
    // not single-byte, and wrongDeclaration then reports nothing.
    const wxString name = encoding.Upper();
    for (const char* family : {"ISO-8859", "ISO8859", "ISO_8859", "LATIN", "WINDOWS-125", "CP125",
                               "CP850", "CP437", "KOI8", "MAC"})
        if (name.StartsWith(family))
            return true;
    return false;
}

// Where the first character of more than one byte starts, when all of
// `bytes` is valid UTF-8 and holds one; npos otherwise. Text written in a
// single-byte encoding is almost never valid UTF-8 as well.
size_t firstUtf8Sequence(const std::string& bytes)
{
    size_t first = std::string::npos;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The high bits of the lead byte tell how many bytes follow: "î" is C3 AE, and C3 & E0 is
        // C0, so one more. A continuation byte in lead position gives 0 and is refused.
        const size_t more = (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 0;
        // C0 and C1 could only start overlong forms, and leads above F4 would pass the last
        // Unicode character. The size test refuses a sequence cut by the end of the text: with one
        // byte left and one more needed, 1 <= 1 returns npos, and the loop below never reads past
        // the end.
        if (more == 0 || c < 0xc2 || c > 0xf4 || bytes.size() - i <= more)
            return std::string::npos;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80)
                return std::string::npos;
        // The scan goes on after the first sequence, since one invalid byte further on still means
        // that the text as a whole is not UTF-8.
        if (first == std::string::npos)
            first = i;
        i += more + 1;
    }
    return first;
}

// UTF-8 text under a declaration of a single-byte encoding: well-formed,
// but the viewer would show "NÃ®mes" for "Nîmes". Empty `what` when not.
CatalogueFault wrongDeclaration(const std::string& bytes, const std::vector<PhotoPlace>& places,
                                const std::vector<PhotoTexts>& texts)
{
    CatalogueFault fault;
    const wxString encoding = declaredEncoding(bytes);
    if (!singleByte(encoding))
        return fault;
    const size_t at = firstUtf8Sequence(bytes);
    if (at == std::string::npos)
        return fault;
    // npos when the sequence is on the first line. With the last newline at byte 9 and the
    // sequence at byte 12, the column is 12 - 9 = 3, counted from 1.
    const size_t lineStart = bytes.rfind('\n', at);
    fault.line = 1 + int(std::count(bytes.begin(), bytes.begin() + long(at), '\n'));
    // One byte a character under that declaration.
    fault.column = int(lineStart == std::string::npos ? at + 1 : at - lineStart);
    // The word it stands in, as meant and as the viewer would read it.
    size_t from = at, to = at;
    // strchr also finds the string's own terminator, so a zero byte ends the word just as a blank
    // or a tag does.
    const auto inWord = [&](size_t i) { return std::strchr("<>& \t\r\n", bytes[i]) == nullptr; };
    // Goes back at most 40 bytes. All of them are ASCII, because at is the first longer sequence,
    // so this cannot cut a character in two.
    while (from > 0 && at - from < 40 && inWord(from - 1))
        --from;
    while (to < bytes.size() && to - at < 40 && inWord(to))
        ++to;
    const std::string word = bytes.substr(from, to - from);
    // The same bytes are decoded twice, as UTF-8 and then by the declared encoding, to show both
    // readings side by side.
    const wxString meant = wxString::FromUTF8(word);
    const wxString read(word.data(), wxCSConv(encoding), word.size());
    // The loop runs over the places in document order without stopping, so the last photo starting
    // at or before the fault wins. It stays empty when the fault comes before the first photo.
    wxString photo;
    for (size_t i = 0; i < places.size() && i < texts.size(); ++i)
        if (before(places[i].photo, {fault.line, fault.column}))
            photo = photoPrefix(i, texts[i].nom);
    fault.what = photo + wxString::FromUTF8("le fichier se déclare en ") + encoding +
                 wxString::FromUTF8(", mais ses octets sont de l'UTF-8 : ") + quoted(meant) +
                 wxString::FromUTF8(" serait lu ") + quoted(read) +
                 wxString::FromUTF8(" ; déclarez-le en UTF-8 "
                                    "(<?xml version=\"1.0\" encoding=\"UTF-8\"?>)");
    return fault;
}

// How a reading found a picture that its path does not name as written.
wxString readingSaid(const PictureLookup& lookup)
{
    switch (lookup.reading) {
    case PathReading::trimmed:
        return wxString::FromUTF8("sans les blancs qui l'entourent");
    case PathReading::separators:
        return wxString::FromUTF8("ses « \\ » lus comme séparateurs de dossiers");
    case PathReading::letterCase:
        return wxString::FromUTF8("dans une autre casse");
    case PathReading::fileUrl:
        return wxString::FromUTF8("le chemin de l'URL file://");
    case PathReading::normalisation:
        return wxString::FromUTF8("sous une autre forme Unicode, ou sans points ni espaces finaux");
    case PathReading::foreignFolder:
        return quoted(lookup.foreignFolder) +
               wxString::FromUTF8(" tenant lieu du dossier du catalogue");
    // Gives an empty text. checkPhotos asks only about the other readings.
    case PathReading::asWritten:
        break;
    }
    return wxString();
}

// Joins the names as a French sentence does: two give "« a » et « b »", three give "« a », « b »
// et « c »". An empty list gives an empty text.
wxString quotedList(const std::vector<wxString>& texts)
{
    wxString list;
    for (size_t i = 0; i < texts.size(); ++i)
        list += (i == 0 ? "" : i + 1 == texts.size() ? " et " : ", ") + quoted(texts[i]);
    return list;
}

// The faults of each photo, and the notes: see checkCatalogue.
std::vector<CatalogueFault> checkPhotos(const std::vector<PhotoTexts>& texts,
                                        const std::vector<PhotoPlace>& places,
                                        const wxString& folder, const PictureCheck& decode)
{
    std::vector<CatalogueFault> faults;
    // The catalogue's foreign folders, as the viewer's load finds them.
    std::vector<wxString> imgs(texts.size());
    std::transform(texts.begin(), texts.end(), imgs.begin(),
                   [](const PhotoTexts& photo) { return photo.img; });
    // Worked out once from all the image texts together, before the first photo is looked up,
    // because a foreign folder is inferred from what the paths have in common with the files on
    // disk.
    const ForeignFolders foreign = foreignFoldersOf(imgs, folder);

    using FileId = std::pair<dev_t, ino_t>;
    // Keyed by device and inode rather than by path, so two spellings of a path, or two links,
    // count as one file.
    std::map<FileId, size_t> listed;   // each file's first photo
    std::map<FileId, PictureVerdict> verdicts;
    // In the order of photoFields, since both are indexed by the same k below.
    static const char* const fieldSaid[photoFieldCount] = {"le nom", "l'image", "le lieu", "la date",
                                             "le thème"};
    // The texts come from the viewer's reader and the places from the scan, paired by index; the
    // shorter of the two ends the loop.
    for (size_t i = 0; i < texts.size() && i < places.size(); ++i) {
        const PhotoTexts& f = texts[i];
        const PhotoPlace& place = places[i];
        const wxString photo = photoPrefix(i, f.nom);
        // Puts the photo's number and label before each message, so the texts below begin as the
        // rest of a sentence.
        const auto add = [&](const Where& at, const wxString& what, bool note) {
            faults.push_back({at.line, at.column, photo + what, note});
        };

        // A row of the list that shows nothing.
        const Where labelAt = place.has[fieldNom] ? place.field[fieldNom] : place.photo;
        if (f.nom.empty())
            add(labelAt, wxString::FromUTF8("son nom est vide : sa ligne de la liste ne montre rien"),
                false);
        else if (f.nom.find_first_not_of(" \t\r\n") == wxString::npos)
            add(labelAt,
                wxString::FromUTF8("son nom n'est fait que de blancs : sa ligne de la liste ne "
                                   "montre rien"),
                false);

        // Fields carried over: the viewer's way, perhaps not the writer's.
        if (i > 0) {
            wxString carried;
            // A field is carried over when the photo has no element for it and yet the reader
            // gives it a text. A photo without "lieu" after one taken in Nîmes gets a note with
            // "le lieu « Nîmes »"; all its carried fields share a single note.
            for (int k = 0; k < photoFieldCount; ++k)
                if (!place.has[k] && !(f.*photoFields[k]).empty())
                    carried += (carried.empty() ? "" : ", ") + wxString::FromUTF8(fieldSaid[k]) +
                               " " + quoted(f.*photoFields[k]);
            if (!carried.empty())
                add(place.photo,
                    wxString::FromUTF8("elle reprend de la photo précédente ") + carried +
                        wxString::FromUTF8(", qu'elle ne donne pas"),
                    true);
        }

        const wxString& img = f.img;
        const Where at = place.has[fieldImg] ? place.field[fieldImg] : place.photo;
        // Without a name there is nothing to look up, so the file checks are skipped for this
        // photo.
        if (img.empty()) {
            add(at, wxString::FromUTF8("elle ne nomme aucune image"), false);
            continue;
        }
        const wxString inherited =
            place.has[fieldImg] ? wxString() : wxString::FromUTF8(" (le nom vient de la photo précédente)");
        const PictureLookup lookup = lookUpPicture(img, folder, foreign);
        if (!lookup.found) {
            wxString what;
            // Several candidates are listed by name, because the writer has to choose between
            // them.
            if (!lookup.several.empty()) {
                what = wxString::FromUTF8("plusieurs fichiers s'appellent ") + quoted(img) +
                       wxString::FromUTF8(" : ") + quotedList(lookup.several);
            } else {
                what = wxString::FromUTF8("aucun fichier ne s'appelle ") + quoted(img);
                // Two different failures. With "C:/Photos" standing for the catalogue's folder,
                // "C:/Autres/a.jpg" lies outside it and has no mapped path, while
                // "C:/Photos/a.jpg" maps to "a.jpg", and that file is the one missing.
                if (!lookup.foreignFolder.empty() && lookup.mapped.empty())
                    what += wxString::FromUTF8(" : il est hors de ") + quoted(lookup.foreignFolder) +
                            wxString::FromUTF8(", le dossier qui tient lieu de celui du catalogue");
                else if (!lookup.mapped.empty())
                    what += wxString::FromUTF8(" (") + quoted(lookup.foreignFolder) +
                            wxString::FromUTF8(" tenant lieu du dossier du catalogue, ce serait ") +
                            quoted(lookup.mapped) + ")";
            }
            add(at, what + inherited, false);
            continue;
        }
        // Told only where the photo names the picture itself; for a carried name, the note would
        // repeat that of the photo it came from.
        if (lookup.reading != PathReading::asWritten && place.has[fieldImg])
            add(at,
                quoted(img) + wxString::FromUTF8(" ne nomme aucun fichier tel quel : le visualiseur "
                                                 "montre ") +
                    quoted(lookup.path) + ", " + readingSaid(lookup),
                true);

        // A relative path is taken from the catalogue's folder; an absolute one, or any path when
        // no folder is given, is used as it is.
        const wxString path = lookup.path.StartsWith("/") || folder.empty()
                                  ? lookup.path
                                  : folder + "/" + lookup.path;
        struct stat info;
        // When stat fails the file has no identity to compare, so the test for a file listed twice
        // is left out.
        const bool known = stat(path.fn_str(), &info) == 0;
        const FileId id{known ? info.st_dev : 0, known ? info.st_ino : 0};
        if (known) {
            // emplace leaves an existing entry alone and returns it, so the index is always that
            // of the first photo with this file. If photos 1, 4 and 6 share one, both 4 and 6
            // refer to photo 1. A carried picture is left out, as its repetition is already in the
            // note on carried fields.
            const auto first = listed.emplace(id, i).first;
            if (first->second != i && place.has[fieldImg])
                add(at,
                    wxString::Format(wxString::FromUTF8("le même fichier que la photo %zu, "),
                                     first->second + 1) +
                        quoted(texts[first->second].nom),
                    true);
        }
        // An empty function means that the caller wants the paths checked but no picture decoded.
        if (!decode)
            continue;
        // A file that stat identified and that an earlier photo already had decoded gives its
        // verdict from the map, without a second decoding. The fault is still told for each photo
        // that shows it.
        auto verdict = known ? verdicts.find(id) : verdicts.end();
        if (verdict == verdicts.end())
            verdict = verdicts.emplace(id, decode(path)).first;
        const PictureVerdict& v = verdict->second;
        const wxString why = v.reports.empty() ? wxString() : " (" + v.reports + ")";
        switch (v.outcome) {
        case PictureVerdict::Outcome::decoded:
            break;
        case PictureVerdict::Outcome::unclaimed:
            add(at,
                quoted(lookup.path) +
                    wxString::FromUTF8(" n'est une image d'aucun format que le visualiseur lit : il "
                                       "la montrerait vide") +
                    why,
                false);
            break;
        case PictureVerdict::Outcome::undecodable:
            add(at,
                wxString::FromUTF8("le visualiseur ne peut pas décoder ") + quoted(lookup.path) +
                    wxString::FromUTF8(" : il la montrerait vide") + why,
                false);
            break;
        case PictureVerdict::Outcome::noMemory:
            add(at,
                quoted(lookup.path) +
                    wxString::FromUTF8(" est trop grande pour la mémoire libre : le visualiseur ne "
                                       "la montrerait pas"),
                false);
            break;
        }
    }
    return faults;
}

}  // namespace

std::vector<CatalogueFault> checkCatalogue(const wxString& file, const wxString& folder,
                                           const PictureCheck& decode)
{
    std::vector<CatalogueFault> faults;
    const auto fault = [&](int line, int column, const wxString& what) {
        faults.push_back({line, column, what});
    };
    if (!wxFileExists(file)) {
        fault(0, 0, wxString::FromUTF8("fichier introuvable"));
        return faults;
    }
    // The whole file is kept in memory, because the error position and the encoding check both go
    // back to its raw bytes.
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
    // No encoding is imposed, so expat goes by the document's own mark or declaration.
    scan.parser = XML_ParserCreate(nullptr);
    if (!scan.parser) {
        fault(0, 0, wxString::FromUTF8("mémoire insuffisante pour le lire"));
        return faults;
    }
    XML_SetUserData(scan.parser, &scan);
    XML_SetElementHandler(scan.parser, onStart, onEnd);
    XML_SetDefaultHandler(scan.parser, onDefault);
    // Without this handler, an encoding expat does not know itself would be reported as an error.
    XML_SetUnknownEncodingHandler(scan.parser, readUnknownEncoding, nullptr);
    bool wellFormed = true;
    const size_t piece = 1 << 20;
    // The done == 0 case lets an empty file through once, with a length of 0 and the final flag
    // set, so that expat reports it as having no elements. A file of 2.5 MiB goes in three pieces,
    // and only the last is marked final. The pieces also keep each length within the int that
    // XML_Parse takes.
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
                // Moved together with index, so that the place shown and the byte given to
                // malformed stay the same character.
                int column = at.column;
                long back = index;
                // Walks back over the characters a reference may hold, for at most 64 bytes. For
                // "R&B " at the start of a line, the parser stops at the blank, byte 3, and back
                // ends at 2, just after the "&".
                while (back > 0 && size_t(back) <= bytes.size() && index - back < 64 &&
                       (std::isalnum(static_cast<unsigned char>(bytes[size_t(back) - 1])) ||
                        std::strchr("#_-.:", bytes[size_t(back) - 1])))
                    --back;
                // Moves only if a "&" stands right before and the column has room for the step, so
                // the result is never below 1. In the example the step is 3 - 2 + 1 = 2: column 4
                // becomes 2, and index becomes 1.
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
    // Freed once for both outcomes, after the error code and position have been read from it. The
    // places in scan are plain copies and stay valid.
    XML_ParserFree(scan.parser);
    if (!wellFormed)
        return faults;

    // onStart collects photos only under this root, so with any other there would be no places to
    // pair with the texts.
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
        // The inner block ends the capture of log messages as soon as the reader is done;
        // reports.all has to be used before that.
        Reports reports;
        if (!readCatalogueTexts(file, texts)) {
            fault(0, 0, wxString::FromUTF8("le visualiseur ne peut pas le lire (") + reports.all + ")");
            return faults;
        }
    }
    const CatalogueFault declaration = wrongDeclaration(bytes, scan.photos, texts);
    // An empty text means no fault here. Otherwise this one comes before the photos' faults,
    // wherever it stands in the file.
    if (!declaration.what.empty())
        faults.push_back(declaration);
    const std::vector<CatalogueFault> photoFaults = checkPhotos(texts, scan.photos, folder, decode);
    faults.insert(faults.end(), photoFaults.begin(), photoFaults.end());
    return faults;
}

wxString describeFault(const wxString& file, const CatalogueFault& fault)
{
    const wxString what = fault.note ? "remarque : " + fault.what : fault.what;
    if (fault.line <= 0)
        return file + " : " + what;
    return wxString::Format(wxString::FromUTF8("%s, ligne %d, colonne %d : %s"), file, fault.line,
                            fault.column, what);
}
