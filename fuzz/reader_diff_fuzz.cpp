// Checks on arbitrary bytes that the catalogue reader reads what the
// framework's XML module would read into its node tree: the same verdict,
// the same photos, the same texts.
//
// With one exception, on purpose: a byte that the single-byte encoding a
// catalogue declares leaves unassigned (0xC9 in ISO-8859-8, 0x81 in
// windows-1252). The reader refuses such a catalogue ("Fichier mal formé"):
// the bytes cannot be what the declaration says, so no text read from them
// is the one its author wrote. The framework's module reads such a byte as
// the character of the last assigned byte before it (its table for the
// parser leaves the previous entry in place), which shows a wrong text.

#include <cstdio>
#include <cstdlib>
#include <string>


#include <strings.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/xml/xml.h>

#include "load/readcatalogue.h"
#include "picture/handlers.h"
#include "harness.h"

namespace {

struct Fields
{
    wxString nom, img, lieu, date, theme;
};

// The catalogue through the node tree: only elements count as photos and
// fields; missing fields carry over.
bool readThroughTree(const wxString& path, std::vector<Fields>& photos)
{
    wxXmlDocument doc;
    if (!doc.Load(path, "UTF-8", 0))
        return false;
    const wxXmlNode* root = doc.GetRoot();
    if (root->GetName() != "photos")
        return true;
    Fields f;
    for (const wxXmlNode* node = root->GetChildren(); node; node = node->GetNext()) {
        if (node->GetType() != wxXML_ELEMENT_NODE || node->GetName() != "photo")
            continue;
        for (const wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
            if (c->GetType() != wxXML_ELEMENT_NODE)
                continue;
            const wxString& name = c->GetName();
            wxString* target = name == "nom"     ? &f.nom
                               : name == "img"   ? &f.img
                               : name == "lieu"  ? &f.lieu
                               : name == "date"  ? &f.date
                               : name == "theme" ? &f.theme
                                                 : nullptr;
            if (target)
                *target = c->GetNodeContent();
        }
        photos.push_back(f);
    }
    return true;
}

// The encoding named by the XML declaration that opens the document, or ""
// when there is none or it cannot be read plainly.
std::string declaredEncoding(const unsigned char* data, size_t size)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 512));
    if (text.compare(0, 5, "<?xml") != 0 || text.size() < 6 || !blank(text[5]))
        return "";
    const size_t end = text.find("?>");
    size_t at = text.find("encoding");
    if (end == std::string::npos || at == std::string::npos || at > end)
        return "";
    at += 8;
    auto skipBlanks = [&] {
        while (at < end && blank(text[at]))
            ++at;
    };
    skipBlanks();
    if (at >= end || text[at] != '=')
        return "";
    ++at;
    skipBlanks();
    if (at >= end || (text[at] != '"' && text[at] != '\''))
        return "";
    const size_t close = text.find(text[at], at + 1);
    if (close == std::string::npos || close > end)
        return "";
    return text.substr(at + 1, close - at - 1);
}

// Whether the document holds a byte that the encoding it declares, as the
// framework's converter knows it by that name (it reads names loosely:
// "ISO-8859-7jTF-8" is ISO-8859-7), leaves unassigned. The encodings the
// parser reads itself have no such byte.
bool holdsUnassignedByte(const unsigned char* data, size_t size)
{
    const std::string name = declaredEncoding(data, size);
    if (name.empty())
        return false;
    for (const char* own : {"UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "ISO-8859-1", "US-ASCII"})
        if (strcasecmp(name.c_str(), own) == 0)
            return false;
    wxCSConv conv(wxString::FromUTF8(name));
    if (!conv.IsOk())
        return false;
    bool unassigned[256] = {};
    for (int b = 1; b < 256; ++b) {
        const char mb[2] = {char(b), 0};
        wchar_t wc[4] = {};
        unassigned[b] = conv.MB2WC(wc, mb, 2) == wxCONV_FAILED;
    }
    for (size_t i = 0; i < size; ++i)
        if (unassigned[data[i]])
            return true;
    return false;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer framework;
    registerImageHandlers();
    wxLog::EnableLogging(false);
    makeRunsRepeatable();
    if (chdir(makeWorkFolder("reader-diff-fuzz", {"photos.xml"}).c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // The node tree is freed by recursion: leave deep documents to the reader's own limit.
    int depth = 0, deepest = 0;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '<')
            deepest = std::max(deepest, ++depth);
    if (deepest > 2000)
        return 0;

    FILE* out = std::fopen("photos.xml", "wb");
    if (!out)
        std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    if (holdsUnassignedByte(data, size)) {
        Catalogue catalogue;
        if (readCatalogue("photos.xml", catalogue, 0, repeatableBudget()) || !catalogue.empty())
            std::abort();
        return 0;
    }

    std::vector<Fields> expected;
    const bool expectedOk = readThroughTree("photos.xml", expected);
    Catalogue catalogue;
    // Each picture decoded as it is taken, the same way on every run.
    const bool ok = readCatalogue("photos.xml", catalogue, 0, repeatableBudget());
    if (ok != expectedOk || catalogue.size() != expected.size())
        std::abort();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const Photo& p = *catalogue[i];
        const Fields& e = expected[i];
        if (p.nom != e.nom || p.lieu != e.lieu || p.date != e.date || p.theme != e.theme)
            std::abort();
    }
    return 0;
}
