#include "load/decodeserver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/log.h>
#include <wx/palette.h>

#include "load/decodecore.h"
#include "load/helpershared.h"

const std::vector<wxString>& pictureOptionNames()
{
    static const std::vector<wxString> names = {
        wxIMAGE_OPTION_FILENAME, wxIMAGE_OPTION_RESOLUTION, wxIMAGE_OPTION_RESOLUTIONX,
        wxIMAGE_OPTION_RESOLUTIONY, wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_OPTION_MAX_WIDTH,
        wxIMAGE_OPTION_MAX_HEIGHT, wxIMAGE_OPTION_ORIGINAL_WIDTH, wxIMAGE_OPTION_ORIGINAL_HEIGHT,
        wxIMAGE_OPTION_BMP_FORMAT, wxIMAGE_OPTION_CUR_HOTSPOT_X, wxIMAGE_OPTION_CUR_HOTSPOT_Y,
        wxIMAGE_OPTION_GIF_COMMENT, wxIMAGE_OPTION_GIF_TRANSPARENCY, wxIMAGE_OPTION_PNG_FORMAT,
        wxIMAGE_OPTION_PNG_BITDEPTH, wxIMAGE_OPTION_TIFF_BITSPERSAMPLE,
        wxIMAGE_OPTION_TIFF_SAMPLESPERPIXEL, wxIMAGE_OPTION_TIFF_COMPRESSION,
        wxIMAGE_OPTION_TIFF_PHOTOMETRIC, wxIMAGE_OPTION_TIFF_IMAGEDESCRIPTOR,
        wxIMAGE_OPTION_QUALITY};
    return names;
}

namespace {

// The CPU time this process has used, all its threads: the viewer sets
// the next picture's CPU limit above it.
std::uint64_t cpuMilliseconds()
{
    rusage use;
    if (getrusage(RUSAGE_SELF, &use) != 0)
        return 0;
    return std::uint64_t(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000 +
           std::uint64_t(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
}

// Every report the decoding raises, in order, handed over at each step.
class Collector : public wxLog
{
public:
    std::vector<wire::Report> take()
    {
        std::vector<wire::Report> all;
        all.swap(reports);
        return all;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        reports.push_back({level, msg});
    }

private:
    std::vector<wire::Report> reports;
};

// What the viewer reads to know that it may read this process's memory.
const std::uint64_t probe = helperProbeWord;

// One plane of the finished picture (its pixels, its alpha): where it lies
// here, for the viewer to read (kind 4), when it can; else in a memfd, the
// decoder's own block when the helper's allocator gave it one (kind 1, the
// bytes after its header), or a copy (kind 2, from the start); a small one
// in the message itself (kind 3), which costs fewer calls than either.
struct Plane
{
    int fd = -1;
    std::uint8_t kind = 0;
    const unsigned char* data = nullptr;
    std::size_t bytes = 0;
};

Plane planeMemory(const unsigned char* data, std::size_t bytes, BlockLookup lookup, bool viewerReads)
{
    if (bytes <= wire::inlinePlaneMost)
        return {-1, 3, data, bytes};
    if (viewerReads)
        return {-1, 4, data, bytes};
    if (lookup) {
        const int block = lookup(data, bytes);
        if (block >= 0)
            return {block, 1};
    }
    const int fd = memfd_create("picture", MFD_CLOEXEC);
    if (fd < 0)
        return {};
    if (!wire::writeAll(fd, data, bytes)) {
        close(fd);
        return {};
    }
    return {fd, 2};
}

// `handed` keeps a picture whose planes the viewer reads from here until
// its next request.
bool serveOne(int socket, wxFile& file, const HoldBox& within, Collector& log, bool (*intercept)(int),
              BlockLookup lookup, bool viewerReads, wxImage& handed)
{
    wxImage image;
    bool lost = false;
    DecodeAttempt attempt;
    if (!intercept || !intercept(file.fd())) {
        attempt = decodeOpenFile(image, file, within, [&](const DecodeAttempt& sized) {
            wire::Writer need(wire::Kind::need);
            need.u32(std::uint32_t(sized.type));
            need.u8(sized.need.known() ? 1 : 0);
            need.u32(sized.need.width);
            need.u32(sized.need.height);
            need.u64(sized.need.bytes);
            need.reports(log.take());
            std::string body;
            std::vector<int> fds;
            wire::Wait wait;
            if (!wire::send(socket, need.body()) || !wire::receive(socket, body, fds, wait)) {
                lost = true;
                return false;
            }
            for (int fd : fds)
                close(fd);
            wire::Reader answer(body);
            return answer.u8() == std::uint8_t(wire::Kind::grant) && answer.u8() == 1;
        });
    }
    if (lost)
        return false;
    // The planes are handed over as they are, or copied, and the picture's
    // own blocks let go before they are sent: the viewer seals them, which
    // a mapping still held here would refuse.
    std::vector<Plane> planes;
    if (attempt.result == DecodeAttempt::Result::decoded) {
        const std::size_t pixels = std::size_t(image.GetWidth()) * std::size_t(image.GetHeight());
        planes.push_back(planeMemory(image.GetData(), pixels * 3, lookup, viewerReads));
        if (image.HasAlpha())
            planes.push_back(planeMemory(image.GetAlpha(), pixels, lookup, viewerReads));
        const bool missing = std::any_of(planes.begin(), planes.end(), [](const Plane& plane) {
            return plane.fd < 0 && plane.kind != 3 && plane.kind != 4;
        });
        if (missing) {   // no memfd to be had: left out for memory
            attempt.result = DecodeAttempt::Result::outOfMemory;
            for (const Plane& plane : planes)
                if (plane.fd >= 0)
                    close(plane.fd);
            planes.clear();
            image.Destroy();
        }
    }
    wire::Writer result(wire::Kind::result);
    result.u8(std::uint8_t(attempt.result));
    result.u32(std::uint32_t(attempt.type));
    result.u32(std::uint32_t(attempt.decoderErrno));
    result.u64(attempt.need.bytes);
    result.u64(cpuMilliseconds());
    result.u32(attempt.full.width);
    result.u32(attempt.full.height);
    if (!planes.empty()) {
        result.u32(std::uint32_t(image.GetWidth()));
        result.u32(std::uint32_t(image.GetHeight()));
        result.u8(image.HasAlpha() ? 1 : 0);
        for (const Plane& plane : planes) {
            result.u8(plane.kind);
            if (plane.kind == 4)
                result.u64(reinterpret_cast<std::uintptr_t>(plane.data));
        }
        result.u8(image.HasMask() ? 1 : 0);
        result.u8(image.GetMaskRed());
        result.u8(image.GetMaskGreen());
        result.u8(image.GetMaskBlue());
        result.u32(std::uint32_t(image.GetType()));
        std::vector<std::pair<wxString, wxString>> options;
        for (const wxString& name : pictureOptionNames())
            if (image.HasOption(name))
                options.emplace_back(name, image.GetOption(name));
        // The palette of an indexed picture, as its decoder gave it.
        const wxPalette& palette = image.GetPalette();
        const int colours = palette.IsOk() ? palette.GetColoursCount() : 0;
        result.u32(std::uint32_t(colours));
        for (int i = 0; i < colours; ++i) {
            unsigned char r = 0, g = 0, b = 0;
            palette.GetRGB(i, &r, &g, &b);
            result.u8(r);
            result.u8(g);
            result.u8(b);
        }
        result.u32(std::uint32_t(options.size()));
        for (const auto& o : options) {
            result.text(o.first);
            result.text(o.second);
        }
    }
    // The picture's own blocks let go, its small planes kept to be sent
    // from where they lie.
    std::vector<wire::Span> trailer;
    bool inlined = false, read = false;
    for (const Plane& plane : planes) {
        if (plane.kind == 3) {
            trailer.push_back({plane.data, plane.bytes});
            inlined = true;
        }
        read = read || plane.kind == 4;
    }
    if (read)
        handed = image;
    if (!inlined)
        image.Destroy();
    std::fflush(stderr);
    result.reports(log.take());
    std::vector<int> fds;
    for (const Plane& plane : planes)
        if (plane.fd >= 0)
            fds.push_back(plane.fd);
    const bool sent = wire::send(socket, result.body(), fds, trailer);
    image.Destroy();
    for (int fd : fds)
        close(fd);
    return sent;
}

}

int serveDecoding(int socket, int savedStderr, bool (*intercept)(int), BlockLookup lookup,
                  const HelperShared* shared)
{
    // Its own while it serves; the framework's, made by default, goes.
    struct Installed
    {
        Collector collector;
        Installed() { delete wxLog::SetActiveTarget(&collector); }
        ~Installed() { wxLog::SetActiveTarget(nullptr); }
    } installed;
    Collector* const log = &installed.collector;
    wire::Writer ready(wire::Kind::ready);
    ready.u64(cpuMilliseconds());
    ready.u64(reinterpret_cast<std::uintptr_t>(&probe));
    if (!wire::send(socket, ready.body()))
        return 1;
    // The last picture the viewer read from here, until it asks again: its
    // blocks then serve the next.
    wxImage handed;
    for (;;) {
        std::string body;
        std::vector<int> fds;
        wire::Wait wait;
        const bool asked = wire::receive(socket, body, fds, wait);
        handed.Destroy();
        if (!asked)
            return 0;   // the viewer is done with this helper
        wire::Reader request(body);
        const bool isRequest = request.u8() == std::uint8_t(wire::Kind::request);
        // The box the picture is held within, 0 x 0 for full size.
        HoldBox within;
        within.width = request.u32();
        within.height = request.u32();
        if (!isRequest || !request.ok() || fds.empty()) {
            for (int fd : fds)
                close(fd);
            return 1;
        }
        // The standard error lent for this request: the maker's capture of
        // what the libraries print themselves.
        if (fds.size() > 1) {
            std::fflush(stderr);
            dup2(fds[1], STDERR_FILENO);
            for (std::size_t i = 1; i < fds.size(); ++i)
                close(fds[i]);
        }
        bool going;
        {
            wxFile file(fds[0]);   // closes it
            going = serveOne(socket, file, within, *log, intercept, lookup,
                             shared && shared->viewerReads.load() != 0, handed);
        }
        if (fds.size() > 1) {
            std::fflush(stderr);
            dup2(savedStderr, STDERR_FILENO);
        }
        if (!going)
            return 0;
    }
}
