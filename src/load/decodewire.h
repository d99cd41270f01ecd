#ifndef PHOTOVIEWER_LOAD_DECODEWIRE_H
#define PHOTOVIEWER_LOAD_DECODEWIRE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/string.h>

// The messages between the viewer and its decoding helper, over a stream
// socket: a frame is its length (4 bytes) and its body, the descriptors it
// carries (SCM_RIGHTS) sent with its first byte. The body's first byte says
// what it is.
namespace wire {

enum class Kind : std::uint8_t
{
    ready = 1,     // helper: started and sandboxed
    request = 2,   // viewer: decode this file within this box (descriptors: the file, the standard error to use)
    need = 3,      // helper: the picture's size and need at the scale it will decode at, the reports so far
    grant = 4,     // viewer: go on or not
    result = 5     // helper: the outcome, its full size when scaled, the picture (descriptor: its memfd), the reports
};

// One report of the framework's log, as the helper's log received it.
struct Report
{
    // cppcheck-suppress unusedStructMember ; read in the .cpp
    wxLogLevel level;
    // cppcheck-suppress unusedStructMember
    wxString text;
};

class Writer
{
public:
    explicit Writer(Kind kind) { u8(std::uint8_t(kind)); }
    void u8(std::uint8_t v) { bytes.push_back(char(v)); }
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void text(const wxString& s);
    void reports(const std::vector<Report>& list);
    void raw(const void* data, std::size_t n) { bytes.append(static_cast<const char*>(data), n); }
    const std::string& body() const { return bytes; }

private:
    std::string bytes;
};

// Reads a body; once anything is missing every further read gives 0 and
// ok() is false.
class Reader
{
public:
    explicit Reader(const std::string& body) : at(body.data()), end(body.data() + body.size()) {}
    std::uint8_t u8();
    std::uint32_t u32();
    std::uint64_t u64();
    wxString text();
    std::vector<Report> reports();
    bool raw(void* out, std::size_t n) { return take(out, n); }
    bool ok() const { return good; }

private:
    bool take(void* out, std::size_t n);
    const char* at;
    const char* end;
    bool good = true;
};

// The largest plane of a finished picture that follows its frame on the
// socket; a larger one is handed over otherwise.
constexpr std::size_t inlinePlaneMost = std::size_t{256} << 10;

// Sends one frame with `fds`, then `trailer` (bytes the body announces, read
// with receiveTrailer: a small picture's planes, sent from where they lie);
// false when the other end is gone.
struct Span
{
    // cppcheck-suppress unusedStructMember ; read in the .cpp
    const void* data;
    // cppcheck-suppress unusedStructMember
    std::size_t size;
};
bool send(int socket, const std::string& body, const std::vector<int>& fds = {},
          const std::vector<Span>& trailer = {});

// Receives one frame, its descriptors (close-on-exec) into `fds`. Waits at
// most `timeoutMs` (negative: without end) in slices of `sliceMs`, asking
// `keepWaiting` between them when it is given. Returns false on end of
// file, error, timeout or when `keepWaiting` says no; `timedOut` tells
// which.
struct Wait
{
    int timeoutMs = -1;
    int sliceMs = 50;
    bool (*keepWaiting)(void*) = nullptr;
    void* context = nullptr;
    bool timedOut = false;
    bool stopped = false;
};
bool receive(int socket, std::string& body, std::vector<int>& fds, Wait& wait);

// Reads `size` bytes of a frame's trailer into `out`, within the wait.
bool receiveTrailer(int socket, void* out, std::size_t size, Wait& wait);

// Writes all of `size` bytes to `fd` / reads all of them at `offset`.
bool writeAll(int fd, const void* data, std::size_t size);
bool preadAll(int fd, void* data, std::size_t size, std::uint64_t offset);

}

#endif
