#include "load/decodeserver.h"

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

// The finished picture in a memfd of its own: its pixels, then its alpha.
int pictureMemory(const wxImage& image)
{
    const std::size_t pixels = std::size_t(image.GetWidth()) * std::size_t(image.GetHeight());
    const int fd = memfd_create("picture", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!wire::writeAll(fd, image.GetData(), pixels * 3) ||
        (image.HasAlpha() && !wire::writeAll(fd, image.GetAlpha(), pixels))) {
        close(fd);
        return -1;
    }
    return fd;
}

bool serveOne(int socket, wxFile& file, Collector& log, bool (*intercept)(int))
{
    wxImage image;
    bool lost = false;
    DecodeAttempt attempt;
    if (!intercept || !intercept(file.fd())) {
        attempt = decodeOpenFile(image, file, [&](const DecodeAttempt& sized) {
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
    // The picture is written and its own copy let go before it is sent, so
    // that it is held once while the viewer reads it.
    const int memory = attempt.result == DecodeAttempt::Result::decoded ? pictureMemory(image) : -1;
    if (attempt.result == DecodeAttempt::Result::decoded && memory < 0) {
        attempt.result = DecodeAttempt::Result::outOfMemory;
        image.Destroy();
    }
    wire::Writer result(wire::Kind::result);
    result.u8(std::uint8_t(attempt.result));
    result.u32(std::uint32_t(attempt.type));
    result.u32(std::uint32_t(attempt.decoderErrno));
    result.u64(attempt.need.bytes);
    result.u64(cpuMilliseconds());
    if (memory >= 0) {
        result.u32(std::uint32_t(image.GetWidth()));
        result.u32(std::uint32_t(image.GetHeight()));
        result.u8(image.HasAlpha() ? 1 : 0);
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
    image.Destroy();
    std::fflush(stderr);
    result.reports(log.take());
    std::vector<int> fds;
    if (memory >= 0)
        fds.push_back(memory);
    const bool sent = wire::send(socket, result.body(), fds);
    if (memory >= 0)
        close(memory);
    return sent;
}

}

int serveDecoding(int socket, int savedStderr, bool (*intercept)(int))
{
    auto* log = new Collector;
    delete wxLog::SetActiveTarget(log);
    wire::Writer ready(wire::Kind::ready);
    ready.u64(cpuMilliseconds());
    if (!wire::send(socket, ready.body()))
        return 1;
    for (;;) {
        std::string body;
        std::vector<int> fds;
        wire::Wait wait;
        if (!wire::receive(socket, body, fds, wait))
            return 0;   // the viewer is done with this helper
        wire::Reader request(body);
        if (request.u8() != std::uint8_t(wire::Kind::request) || fds.empty()) {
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
            going = serveOne(socket, file, *log, intercept);
        }
        if (fds.size() > 1) {
            std::fflush(stderr);
            dup2(savedStderr, STDERR_FILENO);
        }
        if (!going)
            return 0;
    }
}
