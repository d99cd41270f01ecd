// Decodes one picture file through the viewer's own path (the handler that
// claims it, the memory check, the decoder, the finishing step) RUNS times
// and prints its size, the memory check's figure for it and the median
// time of a decode:
//   photoviewer-decode-bench FILE [RUNS [THREADS]]
//   4000x3000 alpha 0 need 113246208 median_ms 312.4
// THREADS limits the threads a decode takes (its rows and the codecs' own
// pools, as a fuzzer limits them): 1 for a decoder's pace on one thread.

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

#include "load/loadpicture.h"
#include "picture/file.h"
#include "picture/handlers.h"
#include "picture/reduce/rows.h"
#include "picture/size/sized.h"

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    if (!init.IsOk() || argc < 2) {
        std::fprintf(stderr, "usage: photoviewer-decode-bench FILE [RUNS [THREADS]]\n");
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
