#include "load/decodeclient.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/palette.h>
#include <wx/translation.h>

#include "load/decodecore.h"
#include "load/decodeserver.h"
#include "load/decodewire.h"
#include "load/helpershared.h"
#include "load/helpermemory.h"
#include "load/pictureblock.h"
#include "load/loadcontext.h"
#include "picture/size/picturelimit.h"
#include "picture/serial.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr unsigned slowdown = 8;
#else
constexpr unsigned slowdown = 1;
#endif

std::mutex limitsMutex;
HelperLimitsSource limitsSource;

HelperLimits limitsFor(std::uint64_t grant, std::uint64_t pixels)
{
    {
        const std::lock_guard<std::mutex> lock(limitsMutex);
        if (limitsSource)
            return limitsSource(grant, pixels);
    }
    return helperLimits(grant, pixels, slowdown);
}


// The folder of the running program.
std::string programFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return std::string();
    path.resize(std::size_t(n));
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool executable(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

// Beside the running program (the build tree's programs); above it when
// the program is a build tree's test or tool; else the package's libexec
// folder beside the program's bin folder.
const std::string& helperPath()
{
    static const std::string path = [] {
        const std::string here = programFolder();
        const std::string name = "/photoviewer-decode";
        if (executable(here + name))
            return here + name;
        const std::string up = here.substr(0, here.rfind('/'));
        if (executable(up + "/CMakeCache.txt") || access((up + "/CMakeCache.txt").c_str(), R_OK) == 0)
            if (executable(up + name))
                return up + name;
        return up + "/" PHOTOVIEWER_LIBEXECDIR "/photoviewer" + name;
    }();
    return path;
}

// Whether large planes are copied out of the helpers' own memory, which
// they keep for their next pictures (setDecodeHandOverByCopy).
std::atomic<bool> handOverByCopy{true};

// One helper process and the viewer's end of its socket.
class Helper
{
public:
    Helper() = default;
    ~Helper() { end(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool start() { return spawn() && awaitReady(); }
    bool spawn();        // started, not yet known to be ready
    bool awaitReady();   // until it says it is ready
    void end();   // kills it when it still runs, and reaps it
    bool ready = false;
    bool alive() const { return pid > 0; }

    int socket = -1;
    pid_t pid = -1;
    HelperShared* shared = nullptr;
    bool readable = false;         // the viewer may read its memory (helperMemoryReadable)
    std::uint64_t idleSize = 0;    // its address space when it waits, bytes
    std::uint64_t cpuMs = 0;       // CPU time it used, as it last said

    void limit(std::uint64_t addressSpace, std::uint64_t cpuSeconds);

private:
    bool haveHard = false;
    rlim_t hardAs = RLIM_INFINITY, hardData = RLIM_INFINITY, hardCpu = RLIM_INFINITY;
    std::uint64_t softAs = 0, softData = 0, softCpu = 0;   // as last set; 0 before
};

std::uint64_t processSize(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    FILE* f = std::fopen(path, "re");
    if (!f)
        return 0;
    unsigned long long pages = 0;
    if (std::fscanf(f, "%llu", &pages) != 1)
        pages = 0;
    std::fclose(f);
    return pages * std::uint64_t(sysconf(_SC_PAGESIZE));
}

bool Helper::spawn()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const int page = memfd_create("decode-shared", MFD_CLOEXEC);
    void* mapped = page >= 0 && ftruncate(page, sizeof(HelperShared)) == 0
                       ? mmap(nullptr, sizeof(HelperShared), PROT_READ | PROT_WRITE, MAP_SHARED, page, 0)
                       : MAP_FAILED;
    if (mapped == MAP_FAILED) {
        if (page >= 0)
            close(page);
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    shared = new (mapped) HelperShared;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], helperSocketFd);
    posix_spawn_file_actions_adddup2(&actions, page, helperSharedFd);
    const std::string& program = helperPath();
    char* argv[] = {const_cast<char*>("photoviewer-decode"), nullptr};
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    close(page);
    socket = ends[0];
    if (failed != 0) {
        end();
        return false;
    }
    pid = child;
    return true;
}

bool Helper::awaitReady()
{
    if (ready)
        return true;
    if (pid <= 0)
        return false;
    std::string body;
    std::vector<int> fds;
    wire::Wait wait;
    wait.timeoutMs = 30000 * int(slowdown);
    if (!wire::receive(socket, body, fds, wait)) {
        end();
        return false;
    }
    for (int fd : fds)
        close(fd);
    wire::Reader hello(body);
    if (hello.u8() != std::uint8_t(wire::Kind::ready)) {
        end();
        return false;
    }
    cpuMs = hello.u64();
    const std::uint64_t probeAt = hello.u64();
    // Told before its first request, which its allocator then serves.
    readable = helperMemoryReadable(pid, probeAt);
    shared->viewerReads.store(readable && handOverByCopy.load() ? 1 : 0);
    idleSize = processSize(pid);
    this->ready = true;
    return true;
}

void Helper::end()
{
    if (socket >= 0)
        close(socket);
    socket = -1;
    if (pid > 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pid = -1;
    if (shared)
        munmap(shared, sizeof(HelperShared));
    shared = nullptr;
}

// Its soft limits: it cannot raise them, its filter refusing prlimit and
// setrlimit, so they bind it as hard limits would, and the next picture
// may be given more.
void Helper::limit(std::uint64_t addressSpace, std::uint64_t cpuSeconds)
{
    // Rounded up to 16 MB and 8 s, so that most pictures of a catalogue
    // find the limits already set and cost no call.
    addressSpace = (addressSpace + (std::uint64_t{16} << 20) - 1) & ~((std::uint64_t{16} << 20) - 1);
    std::uint64_t cpuAt = cpuMs / 1000 + cpuSeconds;
    cpuAt = (cpuAt + 7) / 8 * 8;
    if (!haveHard) {
        // The hard limits it was started with, which a soft one stays under.
        rlimit now;
        hardAs = prlimit(pid, RLIMIT_AS, nullptr, &now) == 0 ? now.rlim_max : RLIM_INFINITY;
        hardData = prlimit(pid, RLIMIT_DATA, nullptr, &now) == 0 ? now.rlim_max : RLIM_INFINITY;
        hardCpu = prlimit(pid, RLIMIT_CPU, nullptr, &now) == 0 ? now.rlim_max : RLIM_INFINITY;
        haveHard = true;
    }
    const auto set = [this](int resource, rlim_t hard, std::uint64_t value, std::uint64_t& current) {
        const rlim_t soft = hard == RLIM_INFINITY ? rlim_t(value) : std::min<rlim_t>(value, hard);
        if (soft == current)
            return;
        const rlimit want{soft, hard};
        if (prlimit(pid, __rlimit_resource(resource), &want, nullptr) == 0)
            current = soft;
    };
    set(RLIMIT_AS, hardAs, addressSpace, softAs);
    set(RLIMIT_DATA, hardData, addressSpace, softData);
    set(RLIMIT_CPU, hardCpu, cpuAt, softCpu);
}

// The idle helpers, taken by the threads that decode and given back.
class Pool
{
public:
    ~Pool()
    {
        // At exit: each sees its socket close and ends; killed if it does not.
        for (auto& h : idle)
            h->end();
    }

    std::unique_ptr<Helper> take()
    {
        for (;;) {
            std::unique_ptr<Helper> h;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (idle.empty())
                    break;
                h = std::move(idle.back());
                idle.pop_back();
            }
            if (h->awaitReady())
                return h;
        }
        auto h = std::make_unique<Helper>();
        if (!h->start())
            return nullptr;
        return h;
    }

    // Starts helpers until `count` wait, without waiting for them.
    void start(std::size_t count)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        while (idle.size() < count) {
            auto h = std::make_unique<Helper>();
            if (!h->spawn())
                break;
            idle.push_back(std::move(h));
        }
    }

    void endIdle()
    {
        std::vector<std::unique_ptr<Helper>> ending;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ending.swap(idle);
        }
        for (auto& h : ending)
            h->end();
    }

    void give(std::unique_ptr<Helper> h)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(std::move(h));
    }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<Helper>> idle;
};

Pool& pool()
{
    static Pool p;
    return p;
}

// The memory of a picture's pixels made ahead, while its helper decodes
// (prepareHelperPlane); let go unless a read takes it.
struct PreparedPlane
{
    unsigned char* plane = nullptr;
    std::size_t bytes = 0;
    PreparedPlane() = default;
    PreparedPlane(const PreparedPlane&) = delete;
    PreparedPlane& operator=(const PreparedPlane&) = delete;
    ~PreparedPlane() { std::free(plane); }
    unsigned char* take()
    {
        unsigned char* p = plane;
        plane = nullptr;
        bytes = 0;
        return p;
    }
};

// Gives the helper's reports to the picture's context, as if raised here.
void replay(LoadContext& context, const std::vector<wire::Report>& reports)
{
    for (const wire::Report& r : reports)
        context.report(r.level, r.text);
}

// Between the slices of a wait for the helper.
bool keepWaitingFor(void* context)
{
    return static_cast<LoadContext*>(context)->goOn();
}

// How a plane of the finished picture comes: the decoder's own block in a
// memfd (1), a copy in a memfd (2), after the message on the socket (3), or
// where it lies in the helper's memory, for this process to read (4).
struct PlaneAt
{
    std::uint8_t kind = 0;
    std::uint64_t at = 0;   // kind 4: its address in the helper
};

PlaneAt planeAt(wire::Reader& in)
{
    PlaneAt p;
    p.kind = in.u8();
    if (p.kind == 4)
        p.at = in.u64();
    return p;
}

bool inMemfd(const PlaneAt& p)
{
    return p.kind == 1 || p.kind == 2;
}

// One plane of the finished picture, from its memfd: a large one adopted
// as it is (pictureblock.h), else copied once into memory of the C
// library's, which costs less than a mapping for small pictures. The
// memfd is closed by the caller, so that a catalogue of 20 000 photos holds
// no descriptor for them; an adopted plane holds one mapping, which its
// picture's free() releases. `noRoom` is set when neither could be had.
unsigned char* readPlane(int fd, std::uint8_t kind, std::size_t bytes, bool& noRoom)
{
    if (kind == 1 && bytes >= pictureBlockMinimum)
        if (unsigned char* adopted = adoptPictureBlock(fd, bytes))
            return adopted;
    if (kind != 1 && kind != 2)
        return nullptr;
    struct stat st;
    const std::uint64_t offset = kind == 1 ? pictureBlockHeader : 0;
    if (fstat(fd, &st) != 0 || std::uint64_t(st.st_size) < offset + bytes)
        return nullptr;
    auto* plane = static_cast<unsigned char*>(std::malloc(bytes));
    if (!plane)
        noRoom = true;
    else if (!wire::preadAll(fd, plane, bytes, offset)) {
        std::free(plane);
        return nullptr;
    }
    return plane;
}

// The finished picture: its planes from the memfds `fds`, then what the
// record keeps beside its pixels. `noRoom` is set when a plane found no
// memory here: the helper had room for the picture, this process has not.
// `prepared`, the pixels' memory made while the helper decoded, is taken
// over by the plane read from the helper's memory that has its size.
bool readPicture(wire::Reader& in, const std::vector<int>& fds, wxImage& image, const Helper& helper,
                 wire::Wait& wait, LoadContext& context, bool& noRoom, PreparedPlane& prepared)
{
    const int socket = helper.socket;
    const std::uint32_t width = in.u32(), height = in.u32();
    const bool alpha = in.u8() != 0;
    const PlaneAt rgbAt = planeAt(in);
    const PlaneAt alphaAt = alpha ? planeAt(in) : PlaneAt();
    const std::uint8_t rgbKind = rgbAt.kind, alphaKind = alphaAt.kind;
    if (!in.ok() || width == 0 || height == 0 || !frameworkCanHold(width, height))
        return false;
    const std::size_t pixels = std::size_t(width) * height;
    // The small planes follow the message, in order, read straight into
    // the memory the picture keeps.
    std::unique_ptr<unsigned char, decltype(&std::free)> rgbInline(nullptr, std::free),
        alphaInline(nullptr, std::free);
    const auto inlined = [&](std::size_t bytes) {
        auto* p = static_cast<unsigned char*>(std::malloc(bytes));
        if (!p)
            noRoom = true;
        else if (!wire::receiveTrailer(socket, p, bytes, wait)) {
            std::free(p);
            p = nullptr;
        }
        return p;
    };
    if (rgbKind == 3)
        rgbInline.reset(inlined(pixels * 3));
    if (alphaKind == 3)
        alphaInline.reset(inlined(pixels));
    const bool mask = in.u8() != 0;
    const unsigned char mr = in.u8(), mg = in.u8(), mb = in.u8();
    const wxBitmapType type = wxBitmapType(in.u32());
    const std::uint32_t colours = in.u32();
    std::vector<unsigned char> red, green, blue;
    for (std::uint32_t i = 0; i < colours && i < 65536 && in.ok(); ++i) {
        red.push_back(in.u8());
        green.push_back(in.u8());
        blue.push_back(in.u8());
    }
    const std::uint32_t options = in.u32();
    const std::size_t wantFds = (inMemfd(rgbAt) ? 1u : 0u) + (alpha && inMemfd(alphaAt) ? 1u : 0u);
    if (!in.ok() || colours > 65536 || fds.size() != wantFds ||
        (rgbKind == 3 && !rgbInline) || (alphaKind == 3 && !alphaInline))
        return false;
    // A plane in the helper's memory is read while the helper waits for
    // the next request, which lets it go.
    const auto take = [&](const PlaneAt& p, std::unique_ptr<unsigned char, decltype(&std::free)>& inl,
                          std::size_t fd, std::size_t bytes) -> unsigned char* {
        if (p.kind == 3)
            return inl.release();
        if (p.kind == 4) {
            // The colour plane into what was made ready for it, when that
            // is its size (the helper's figures are checked above): a large
            // one's by the load, a smaller one's while its helper decoded.
            unsigned char* ready = nullptr;
            if (&p == &rgbAt) {
                ready = context.planeBuffer ? context.planeBuffer(bytes) : nullptr;
                if (!ready && bytes == prepared.bytes)
                    ready = prepared.take();
            }
            return readHelperPlane(helper.pid, p.at, bytes, noRoom, ready);
        }
        return inMemfd(p) ? readPlane(fds[fd], p.kind, bytes, noRoom) : nullptr;
    };
    unsigned char* rgb = take(rgbAt, rgbInline, 0, pixels * 3);
    if (!rgb)
        return false;
    image = wxImage(int(width), int(height), rgb, false);   // takes it, free() releases it
    if (alpha) {
        unsigned char* a = take(alphaAt, alphaInline, wantFds == 0 ? 0 : wantFds - 1, pixels);
        if (!a) {
            image.Destroy();
            return false;
        }
        image.SetAlpha(a, false);
    }
    if (mask)
        image.SetMaskColour(mr, mg, mb);
    if (colours != 0)
        image.SetPalette(wxPalette(int(colours), red.data(), green.data(), blue.data()));
    image.SetType(type);
    for (std::uint32_t i = 0; i < options && in.ok(); ++i) {
        const wxString name = in.text();
        const wxString value = in.text();
        image.SetOption(name, value);
    }
    return in.ok();
}

FileDecode inProcess(wxImage& image, wxFile& file, const HoldBox& within, LoadContext& context)
{
    FileDecode out;
    std::unique_lock<std::recursive_mutex> serial;
    DecodeAttempt attempt;
    {
        const LoadContext::ThreadTarget reports(context);
        attempt = decodeOpenFile(image, file, within, [&](const DecodeAttempt& sized) {
            if (!context.grant(std::max<std::uint64_t>(sized.need.bytes, 1)))
                return false;
            serial = serialiseDecoding(sized.type);
            return true;
        });
    }
    out.type = attempt.type;
    out.width = attempt.need.width;
    out.height = attempt.need.height;
    out.full = attempt.full;
    out.outcome = context.verdict(attempt.result, attempt.decoderErrno, attempt.need.bytes);
    return out;
}

}

HelperLimits helperLimits(std::uint64_t grant, std::uint64_t pixels, unsigned times)
{
    // A 12-megapixel HEIC takes about 2.3 s on one thread, a WebP of that
    // size 0.3 s; the slowest decoders stay under 0.3 s a megapixel. The
    // limits are generous beyond that, since only a picture that spins
    // runs into them.
    const std::uint64_t megapixels = pixels / 1000000 + 1;
    HelperLimits l;
    // A sanitizer's runtime holds freed memory back and maps its own
    // bookkeeping: it works in more room than the C library's allocator.
    l.addressSpace = grant + helperWorkingAllowance * (times > 1 ? 3 : 1);
    l.cpuSeconds = (20 + 4 * megapixels) * times;
    l.wallMs = int(std::min<std::uint64_t>((10000 + 1000 * megapixels) * times, 3600000));
    return l;
}

void setDecodeHandOverByCopy(bool copy)
{
    handOverByCopy.store(copy);
}

void startDecodeHelpers(std::size_t count)
{
    if (!decodingInProcess())
        pool().start(count);
}

void endIdleDecodeHelpers()
{
    pool().endIdle();
}

void setHelperLimits(HelperLimitsSource source)
{
    const std::lock_guard<std::mutex> lock(limitsMutex);
    limitsSource = std::move(source);
}

bool decodingInProcess()
{
    static const bool in = [] {
        const char* how = std::getenv("PHOTOVIEWER_DECODE");
        return how && std::strcmp(how, "in-process") == 0;
    }();
    return in;
}

FileDecode decodePictureFile(wxImage& image, wxFile& file, const wxString& path, LoadContext& context,
                             int stderrFd, const HoldBox& within)
{
    if (decodingInProcess())
        return inProcess(image, file, within, context);

    FileDecode out;
    std::unique_ptr<Helper> helper = pool().take();
    const auto lost = [&](bool outOfMemory) {
        if (helper)
            helper->end();
        out.helperLost = true;
        image.Destroy();
        context.dropHeld();
        if (context.abandoned()) {
            out.outcome = PictureLoad::failed;   // the load was stopped: counted there
            return out;
        }
        if (outOfMemory) {
            out.outcome = PictureLoad::noMemory;
            return out;
        }
        context.report(wxLOG_Error, wxString::Format(_("Failed to load image from file \"%s\"."), path));
        out.outcome = PictureLoad::failed;
        return out;
    };
    if (!helper)
        return lost(false);

    struct stat st;
    const std::uint64_t length = fstat(file.fd(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
    // Reading the header: the container's boxes, a few times the file.
    const HelperLimits header = limitsFor(std::min<std::uint64_t>(length, std::uint64_t{1} << 40) * 4, length);
    helper->limit(helper->idleSize + header.addressSpace, header.cpuSeconds);
    helper->shared->outOfMemory.store(0);
    std::vector<int> fds{file.fd()};
    if (stderrFd >= 0)
        fds.push_back(stderrFd);
    // Read by its allocator and its reply for this request's planes.
    const bool viewerReads = helper->readable && handOverByCopy.load();
    helper->shared->viewerReads.store(viewerReads ? 1 : 0);
    PreparedPlane prepared;
    wire::Writer request(wire::Kind::request);
    request.u32(within.width);
    request.u32(within.height);
    if (!wire::send(helper->socket, request.body(), fds))
        return lost(false);
    wire::Wait wait;
    wait.timeoutMs = header.wallMs;
    wait.keepWaiting = keepWaitingFor;
    wait.context = &context;
    for (;;) {
        std::string body;
        std::vector<int> got;
        if (!wire::receive(helper->socket, body, got, wait)) {
            for (int fd : got)
                close(fd);
            return lost(helper->shared->outOfMemory.load() != 0);
        }
        wire::Reader in(body);
        const auto kind = wire::Kind(in.u8());
        if (kind == wire::Kind::need && got.empty()) {
            out.type = wxBitmapType(in.u32());
            const bool known = in.u8() != 0;
            const std::uint32_t width = in.u32(), height = in.u32();
            const std::uint64_t bytes = in.u64();
            replay(context, in.reports());
            if (!in.ok())
                return lost(false);
            if (known) {
                out.width = width;
                out.height = height;
            }
            const std::uint64_t grant = std::max<std::uint64_t>(bytes, 1);
            const bool granted = context.grant(grant);
            if (granted) {
                // What was granted is what the helper may take.
                const HelperLimits l = limitsFor(grant, known ? std::uint64_t(width) * height : 0);
                helper->limit(helper->idleSize + l.addressSpace, l.cpuSeconds);
                wait.timeoutMs = l.wallMs;
            }
            wire::Writer answer(wire::Kind::grant);
            answer.u8(granted ? 1 : 0);
            if (!wire::send(helper->socket, answer.body()))
                return lost(false);
            // Pixels it will hand over from its memory (more than go on the
            // socket) into the C library's heap here: their memory is made
            // while it decodes. Not a plane of a mapping of its own: 40
            // pictures of 12 MP on 8 threads (6 cores) took 10 to 30 %
            // longer with their 36 MB faulted in side by side at the
            // grants, against 20 % less on one thread.
            const std::uint64_t rgbBytes = std::uint64_t(width) * height * 3;
            if (granted && known && viewerReads && rgbBytes > wire::inlinePlaneMost &&
                rgbBytes < pictureBlockMinimum && !prepared.plane && frameworkCanHold(width, height)) {
                prepared.plane = prepareHelperPlane(std::size_t(rgbBytes));
                prepared.bytes = prepared.plane ? std::size_t(rgbBytes) : 0;
            }
            continue;
        }
        if (kind != wire::Kind::result || got.size() > 2) {
            for (int fd : got)
                close(fd);
            return lost(false);
        }
        const auto result = DecodeAttempt::Result(in.u8());
        const wxBitmapType type = wxBitmapType(in.u32());
        const int decoderErrno = int(in.u32());
        const std::uint64_t need = in.u64();
        helper->cpuMs = in.u64();
        HoldBox full;
        full.width = in.u32();
        full.height = in.u32();
        bool pictureOk = true, noRoom = false;
        if (result == DecodeAttempt::Result::decoded)
            pictureOk = readPicture(in, got, image, *helper, wait, context, noRoom, prepared);
        else
            pictureOk = got.empty();
        for (int fd : got)
            close(fd);
        const std::vector<wire::Report> reports = in.reports();
        // A picture decoded within the helper's limit that this process
        // has no room to take (its address space is its own) is left out
        // for memory, as if the decoder had run out: its reports dropped.
        if (!pictureOk && noRoom)
            return lost(true);
        if (!in.ok() || !pictureOk || std::uint8_t(result) > std::uint8_t(DecodeAttempt::Result::outOfMemory))
            return lost(false);
        replay(context, reports);
        out.type = type;
        out.full = full;
        // A decoder that failed after an allocation was refused (the
        // helper's limit, the grant, was what stopped it) failed for
        // memory, whatever it said.
        out.outcome = context.verdict(result, helper->shared->outOfMemory.load() != 0 ? ENOMEM : decoderErrno,
                                      need);
        pool().give(std::move(helper));
        return out;
    }
}
