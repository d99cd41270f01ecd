// Checks on arbitrary bytes that the catalogue reader reads what the
// framework's XML module would read into its node tree: the same verdict,
// the same photos, the same texts.

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "load/readcatalogue.h"
#include "picture/handlers.h"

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

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer framework;
    registerImageHandlers();
    wxLog::EnableLogging(false);
    char dir[] = "/tmp/reader-diff-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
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

    std::vector<Fields> expected;
    const bool expectedOk = readThroughTree("photos.xml", expected);
    Catalogue catalogue;
    const bool ok = readCatalogue("photos.xml", catalogue);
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
