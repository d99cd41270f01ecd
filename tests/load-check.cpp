// Loads catalogues as the viewer does at start-up, with no display, and
// prints what the load made of them: a line per record (its id, label and
// picture: size, alpha and a checksum of its pixels) and a line per report,
// in the order the log received them. Loaded with PHOTOVIEWER_THREADS=1 and
// with more, the two outputs must be the same; built with ThreadSanitizer
// it watches the decoders run side by side.
//
//     load-check FOLDER...
//
// A folder that holds photos.xml is loaded from inside it; any other is
// made into a catalogue of every file under it, in name order.

#include <cstdio>
#include <string>

#include <zlib.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include "load/readcatalogue.h"
#include "picture/handlers.h"

namespace {

class Printer : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        std::printf("  report %lu: %s\n", static_cast<unsigned long>(level),
                    static_cast<const char*>(msg.utf8_str()));
    }
};

unsigned long pixelSum(const wxImage& image)
{
    const auto bytes = size_t(image.GetWidth()) * size_t(image.GetHeight());
    uLong sum = crc32(0, image.GetData(), uInt(bytes * 3));
    if (image.HasAlpha())
        sum = crc32(sum, image.GetAlpha(), uInt(bytes));
    return sum;
}

wxString escaped(const wxString& text)
{
    wxString out;
    for (const wxUniChar c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// The catalogue of every file under `folder`, written in a folder of its own.
wxString catalogueOf(const wxString& folder)
{
    wxArrayString files;
    wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    files.Sort();
    wxString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n";
    for (const wxString& file : files)
        xml += "<photo><nom>" + escaped(wxFileName(file).GetFullName()) + "</nom><img>" +
               escaped(wxFileName(file).GetAbsolutePath()) + "</img></photo>\n";
    xml += "</photos>\n";
    const wxString made = wxFileName::CreateTempFileName("load-check");
    wxRemoveFile(made);
    wxMkdir(made);
    const wxString path = made + "/photos.xml";
    if (FILE* out = std::fopen(path.fn_str(), "w")) {
        const wxScopedCharBuffer bytes = xml.utf8_str();
        std::fwrite(bytes.data(), 1, bytes.length(), out);
        std::fclose(out);
    }
    return made;
}

void load(const wxString& folder)
{
    const bool made = !wxFileExists(folder + "/photos.xml");
    const wxString where = made ? catalogueOf(folder) : folder;
    const wxString back = wxGetCwd();
    wxSetWorkingDirectory(where);
    std::printf("%s\n", static_cast<const char*>(folder.utf8_str()));
    Catalogue catalogue;
    if (!readCatalogue("photos.xml", catalogue))
        std::printf("  unreadable\n");
    for (const auto& photo : catalogue) {
        const wxImage& image = photo->image;
        if (image.IsOk())
            std::printf("  %d %s: %dx%d%s %08lx\n", photo->id,
                        static_cast<const char*>(photo->nom.Left(60).utf8_str()), image.GetWidth(),
                        image.GetHeight(), image.HasAlpha() ? " alpha" : "", pixelSum(image));
        else
            std::printf("  %d %s: no picture\n", photo->id,
                        static_cast<const char*>(photo->nom.Left(60).utf8_str()));
    }
    wxSetWorkingDirectory(back);
    if (made) {
        wxRemoveFile(where + "/photos.xml");
        wxRmdir(where);
    }
}

}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    if (!init.IsOk()) {
        std::fprintf(stderr, "load-check: cannot start the framework\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new Printer);
    registerImageHandlers();
    for (int i = 1; i < argc; ++i)
        load(wxFileName(wxString::FromUTF8(argv[i])).GetAbsolutePath());
    delete wxLog::SetActiveTarget(nullptr);
    return 0;
}
