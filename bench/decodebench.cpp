// Decodes one picture file through the viewer's own path (the handler that
// claims it, the memory check, the decoder, the finishing step) RUNS times
// and prints its size, the memory check's figure for it and the median
// time of a decode:
//   photoviewer-decode-bench FILE [RUNS [THREADS]]
//   4000x3000 alpha 0 need 113246208 median_ms 312.4
// THREADS limits the threads a decode takes (its rows and the codecs' own
// pools, as a fuzzer limits them): 1 for a decoder's pace on one thread.
// With a box, WIDTHxHEIGHT, the picture held within it as the load holds a
// photo at the screen's size, both ways: decoded whole and then reduced,
// and decoded at the scale its decoder has for the box, then reduced:
//   photoviewer-decode-bench FILE RUNS THREADS 1920x1080
//   held 1440x1080 whole_then_reduced_ms 301.2 scaled_then_reduced_ms 88.0

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/file.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "catalogue/path.h"
#include "load/holding.h"
#include "load/loadpicture.h"
#include "picture/file.h"
#include "picture/handlers.h"
#include "picture/reduce/rows.h"
#include "picture/size/sized.h"

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    if (!init.IsOk() || argc < 2) {
        std::fprintf(stderr, "usage: photoviewer-decode-bench FILE [RUNS [THREADS [WIDTHxHEIGHT]]]\n");
        return 2;
    }
    registerImageHandlers();
    const wxString path = wxString::FromUTF8(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (argc > 3)
        limitRowThreads(std::size_t(std::max(1, std::atoi(argv[3]))));

    // The figure the load's memory check takes, from the handler that claims the file.
    unsigned long long need = 0;
    {
        wxFile file(path);
        PictureFile picture(file);
        wxBufferedInputStream stream(picture, std::size_t{64} * 1024);
        for (auto node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
            auto* handler = static_cast<wxImageHandler*>(node->GetData());
            if (!handler->CanRead(stream))
                continue;
            if (auto* sized = dynamic_cast<SizedImageHandler*>(handler))
                need = sized->readNeed(picture, std::uint64_t(picture.GetLength())).bytes;
            break;
        }
    }

    unsigned boxWidth = 0, boxHeight = 0;
    if (argc > 4 && std::sscanf(argv[4], "%ux%u", &boxWidth, &boxHeight) == 2 && boxWidth && boxHeight) {
        const HoldBox box{boxWidth, boxHeight};
        const ForeignFolders foreign = foreignFoldersOf({path});
        const auto median = [&](bool scaled) {
            std::vector<double> times;
            wxImage held;
            for (int i = 0; i < runs; ++i) {
                held.Destroy();
                PictureHold hold{box, wxSize()};
                const auto start = std::chrono::steady_clock::now();
                if (scaled) {
                    loadPicture(held, path, foreign, nullptr, &hold);
                } else if (loadPicture(held, path, foreign) == PictureLoad::decoded) {
                    holdWithin(held, hold);
                }
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            std::sort(times.begin(), times.end());
            return std::make_pair(held.GetSize(), times[times.size() / 2]);
        };
        const auto whole = median(false), scaled = median(true);
        if (whole.first != scaled.first || !whole.first.x)
            return 1;
        std::printf("held %dx%d whole_then_reduced_ms %.1f scaled_then_reduced_ms %.1f\n", scaled.first.x,
                    scaled.first.y, whole.second, scaled.second);
        return 0;
    }

    std::vector<double> ms;
    wxImage image;
    for (int i = 0; i < runs; ++i) {
        image.Destroy();
        const auto start = std::chrono::steady_clock::now();
        loadPicture(image, path);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count());
    }
    std::sort(ms.begin(), ms.end());
    if (!image.IsOk())
        return 1;
    std::printf("%dx%d alpha %d need %llu median_ms %.1f\n", image.GetWidth(), image.GetHeight(),
                image.HasAlpha() ? 1 : 0, need, ms[ms.size() / 2]);
    return 0;
}
