#include "load/picturesizes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

#include "catalogue/path.h"
#include "load/decodeclient.h"
#include "load/loadcontext.h"

namespace {

SizedPicture sizeOf(const wxString& img, const ForeignFolders& foreign, const std::function<bool()>& goOn)
{
    const wxString path = resolvePicturePath(img, wxString(), foreign);
    if (!wxFileExists(path))
        return {};
    wxFile file(path);
    if (!file.IsOpened())
        return {};
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t need = 0;
    LoadContext header(&need);
    header.keepGoing = [started, &goOn] {
        return std::chrono::steady_clock::now() - started < std::chrono::seconds(2) && goOn();
    };
    wxImage nothing;
    const FileDecode sized = decodePictureFile(nothing, file, path, header);
    if (sized.width == 0 || sized.height == 0)
        return {};
    return {sized.width, sized.height, need};
}

}

std::vector<SizedPicture> readPictureSizes(const std::vector<wxString>& imgs,
                                           const ForeignFolders& foreign, std::size_t threads,
                                           const std::function<bool()>& keepGoing)
{
    std::vector<SizedPicture> sizes(imgs.size());
    std::atomic<std::size_t> next{0};
    // Once told to stop, every thread stops; the answer is asked of one at
    // a time, since the caller's function need not be thread-safe.
    std::atomic<bool> stopped{false};
    std::mutex asking;
    const std::function<bool()> goOn = [&] {
        if (stopped.load())
            return false;
        if (!keepGoing)
            return true;
        const std::lock_guard<std::mutex> lock(asking);
        if (!keepGoing())
            stopped.store(true);
        return !stopped.load();
    };
    // Each picture is read by one thread alone, the texts only read.
    const auto work = [&] {
        const wxLogNull quiet;
        for (std::size_t i = next++; i < imgs.size() && goOn(); i = next++)
            sizes[i] = sizeOf(imgs[i], foreign, goOn);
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
