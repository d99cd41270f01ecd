#include "load/picturesizes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

#include "catalogue/path.h"
#include "load/decodeclient.h"

namespace {

SizedPicture sizeOf(const wxString& img, const ForeignFolders& foreign)
{
    const wxString path = resolvePicturePath(img, wxString(), foreign);
    if (!wxFileExists(path))
        return {};
    wxFile file(path);
    if (!file.IsOpened())
        return {};
    const auto started = std::chrono::steady_clock::now();
    const DecodeWait wait([started] {
        return std::chrono::steady_clock::now() - started < std::chrono::seconds(2);
    });
    std::uint64_t need = 0;
    wxImage nothing;
    const FileDecode header = decodePictureFile(nothing, file, path, [&need](std::uint64_t bytes) {
        need = bytes;
        return false;
    });
    if (header.width == 0 || header.height == 0)
        return {};
    return {header.width, header.height, need};
}

}

std::vector<SizedPicture> readPictureSizes(const std::vector<wxString>& imgs,
                                           const ForeignFolders& foreign, std::size_t threads)
{
    std::vector<SizedPicture> sizes(imgs.size());
    std::atomic<std::size_t> next{0};
    // Each picture is read by one thread alone, the texts only read.
    const auto work = [&] {
        const wxLogNull quiet;
        for (std::size_t i = next++; i < imgs.size(); i = next++)
            sizes[i] = sizeOf(imgs[i], foreign);
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;   // as many as the system gives; this thread does the rest
        }
    }
    work();
    for (std::thread& t : workers)
        t.join();
    return sizes;
}
