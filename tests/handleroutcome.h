#ifndef PHOTOVIEWER_TESTS_HANDLEROUTCOME_H
#define PHOTOVIEWER_TESTS_HANDLEROUTCOME_H

// What an image handler makes of a file's bytes, all of it: the picture,
// its options, its reports, what reached standard error and where it left
// the stream; for the readers of our own held against the framework's
// handlers byte for byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/palette.h>
#include <wx/mstream.h>

#include "testutil.h"

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one handler made of the bytes.
struct Outcome
{
    bool ok = false;
    int width = 0, height = 0;
    std::string rgb, alpha;
    bool mask = false;
    std::string palette;                // its colours, red, green, blue each
    std::vector<std::string> options;   // name=value of those it may set
    std::vector<std::string> reports;   // level: text, its library's among them
    std::string messages;               // whatever reached standard error
    wxFileOffset position = 0;          // where it left the stream
};

// `handler`'s load of `bytes` into `image` (its options as the caller set
// them), the options of `names` it then has.
inline Outcome loadOutcome(wxImageHandler& handler, wxImage& image, const std::string& bytes, bool verbose,
                           int index, std::initializer_list<wxString> names)
{
    Outcome out;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    std::fflush(stderr);
    FILE* captured = std::tmpfile();
    const int saved = dup(2);
    dup2(fileno(captured), 2);
    {
        LogCapture log;
        out.ok = handler.LoadFile(&image, stream, verbose, index);
        for (const auto& e : log.entries)
            out.reports.push_back(std::to_string(int(e.level)) + ": " + std::string(e.text.utf8_str()));
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::rewind(captured);
    for (int c; (c = std::fgetc(captured)) != EOF;)
        out.messages += char(c);
    std::fclose(captured);
    out.position = stream.TellI();
    if (!image.IsOk())
        return out;
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    out.rgb.assign(reinterpret_cast<const char*>(image.GetData()), std::size_t(out.width) * out.height * 3);
    if (image.HasAlpha())
        out.alpha.assign(reinterpret_cast<const char*>(image.GetAlpha()), std::size_t(out.width) * out.height);
    out.mask = image.HasMask();
#if wxUSE_PALETTE
    if (image.HasPalette())
        for (int i = 0; i < image.GetPalette().GetColoursCount(); ++i) {
            unsigned char rgb[3];
            image.GetPalette().GetRGB(i, &rgb[0], &rgb[1], &rgb[2]);
            out.palette.append(reinterpret_cast<const char*>(rgb), 3);
        }
#endif
    for (const wxString& name : names)
        if (image.HasOption(name))
            out.options.push_back(std::string((name + "=" + image.GetOption(name)).utf8_str()));
    return out;
}

inline void expectSame(const Outcome& ours, const Outcome& theirs, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(ours.ok, theirs.ok);
    EXPECT_EQ(ours.width, theirs.width);
    EXPECT_EQ(ours.height, theirs.height);
    EXPECT_TRUE(ours.rgb == theirs.rgb) << "pixels differ";
    EXPECT_TRUE(ours.alpha == theirs.alpha) << "alpha differs";
    EXPECT_EQ(ours.mask, theirs.mask);
    EXPECT_TRUE(ours.palette == theirs.palette) << "palettes differ";
    EXPECT_EQ(ours.options, theirs.options);
    EXPECT_EQ(ours.reports, theirs.reports);
    EXPECT_EQ(ours.messages, theirs.messages);
    EXPECT_EQ(ours.position, theirs.position);
}

#endif
