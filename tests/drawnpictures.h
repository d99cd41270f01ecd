#ifndef PHOTOVIEWER_TESTS_DRAWNPICTURES_H
#define PHOTOVIEWER_TESTS_DRAWNPICTURES_H

// Pictures of noise drawn by ImageMagick in a folder of their own, so that
// a plane read from the wrong place or cut short shows, and what this
// process's own decoding makes of them: for the tests that follow a
// picture out of its helper, without a window.

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "load/decodecore.h"

class Folder
{
public:
    explicit Folder(const char* pattern = "/tmp/drawn-test-XXXXXX")
    {
        std::string name(pattern);
        if (mkdtemp(name.data()))
            path = name;
    }
    ~Folder()
    {
        if (!path.empty())
            wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    wxString path;
};

// `name` in `folder`, drawn by ImageMagick's `operators`; empty when it
// could not be.
inline wxString drawn(const Folder& folder, const std::string& name, const std::string& operators)
{
    const std::string convert =
        access("/usr/bin/convert-im6.q16", X_OK) == 0 ? "/usr/bin/convert-im6.q16" : "convert";
    const std::string file = folder.path.ToStdString() + "/" + name;
    const std::string command = convert + " " + operators + " " + file;
    return std::system(command.c_str()) == 0 ? wxString(file) : wxString();
}

// The picture as the same steps make it in this process.
inline wxImage decodedHere(const wxString& path)
{
    wxImage image;
    wxFile file(path);
    decodeOpenFile(image, file, [](const DecodeAttempt&) { return true; });
    return image;
}

inline bool samePixels(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    const std::size_t pixels = std::size_t(a.GetWidth()) * std::size_t(a.GetHeight());
    return std::memcmp(a.GetData(), b.GetData(), pixels * 3) == 0 &&
           (!a.HasAlpha() || std::memcmp(a.GetAlpha(), b.GetAlpha(), pixels) == 0);
}

#endif
