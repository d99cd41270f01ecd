/*
 * Packs values into the bytes of a frame's body, unpacks them in the same order, and moves frames
 * over a socket with their descriptors. Nothing in a body names its fields, so a Writer's calls
 * and the Reader's must match one for one. send puts length, body and trailer on the stream in one
 * run; receive takes the length and descriptors, then reads the body through receiveTrailer. The
 * caller must read a trailer itself before the next receive, or its bytes would be taken for a
 * length.
 */
#include "load/decodewire.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wire {

// The number goes in the machine's own byte order, which Reader::u32 copies straight back.
void Writer::u32(std::uint32_t v)
{
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void Writer::u64(std::uint64_t v)
{
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void Writer::text(const wxString& s)
{
    const wxScopedCharBuffer utf8 = s.utf8_str();
    // The length counts UTF-8 bytes, not characters: "é" goes as 2 followed by its two bytes.
    u32(std::uint32_t(utf8.length()));
    bytes.append(utf8.data(), utf8.length());
}

void Writer::reports(const std::vector<Report>& list)
{
    u32(std::uint32_t(list.size()));
    for (const Report& r : list) {
        u32(std::uint32_t(r.level));
        text(r.text);
    }
}

bool Reader::take(void* out, std::size_t n)
{
    // Compares with what is left instead of computing at + n, which a huge n could carry past the
    // end of the address space.
    if (!good || std::size_t(end - at) < n) {
        good = false;
        // The integer readers pass an uninitialised variable and ignore the result, so zeroing
        // here is what makes them give 0.
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, at, n);
    at += n;
    return true;
}

std::uint8_t Reader::u8()
{
    std::uint8_t v;
    take(&v, sizeof v);
    return v;
}

std::uint32_t Reader::u32()
{
    std::uint32_t v;
    take(&v, sizeof v);
    return v;
}

std::uint64_t Reader::u64()
{
    std::uint64_t v;
    take(&v, sizeof v);
    return v;
}

wxString Reader::text()
{
    const std::uint32_t n = u32();
    // The length comes from the other end, so it is checked against the remaining bytes before any
    // string is built from it.
    if (!good || std::size_t(end - at) < n) {
        good = false;
        return wxString();
    }
    const wxString s = wxString::FromUTF8(at, n);
    at += n;
    return s;
}

std::vector<Report> Reader::reports()
{
    std::vector<Report> list;
    const std::uint32_t n = u32();
    // Stops at the first report that is missing: a count of four billion over a short body costs
    // one failed round, and nothing is reserved from the count.
    for (std::uint32_t i = 0; i < n && good; ++i) {
        const wxLogLevel level = u32();
        const wxString said = text();
        if (good)
            list.push_back({level, said});
    }
    return list;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size != 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure, or the loop could turn without end.
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

bool preadAll(int fd, void* data, std::size_t size, std::uint64_t offset)
{
    char* p = static_cast<char*>(data);
    while (size != 0) {
        const ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Here 0 means the end of the file: one shorter than offset + size gives false, with the
        // bytes before its end already in the buffer.
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

bool send(int socket, const std::string& body, const std::vector<int>& fds,
          const std::vector<Span>& trailer)
{
    const std::uint32_t length = std::uint32_t(body.size());
    // iovec has no const form; sendmsg only reads these bytes, so the casts change nothing.
    std::vector<iovec> parts = {{const_cast<std::uint32_t*>(&length), sizeof length},
                                {const_cast<char*>(body.data()), body.size()}};
    std::transform(trailer.begin(), trailer.end(), std::back_inserter(parts),
                   [](const Span& t) { return iovec{const_cast<void*>(t.data), t.size}; });
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    bool first = true;
    std::size_t at = 0;   // the first part not wholly sent
    while (at < parts.size()) {
        msghdr msg{};
        msg.msg_iov = &parts[at];
        msg.msg_iovlen = parts.size() - at;
        // The descriptors go with the first byte.
        if (first && !fds.empty() && fds.size() <= 4) {
            msg.msg_control = control;
            // CMSG_SPACE includes the padding after the descriptors, as the buffer's size needs;
            // cmsg_len below takes CMSG_LEN, without it.
            msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        // MSG_NOSIGNAL turns a closed other end into an error return, where SIGPIPE would by
        // default end the process.
        const ssize_t sent = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // Cleared only once bytes have gone: an interrupted call attaches the descriptors again, a
        // continued one does not send them twice.
        first = false;
        std::size_t n = std::size_t(sent);
        // Passes over the parts sent whole, then trims the one cut short. With parts of 4, 10 and
        // 100 bytes and 20 sent, 16 then 6 remain, and the third part restarts 6 bytes in with 94
        // left. The >= also passes over empty parts.
        while (at < parts.size() && n >= parts[at].iov_len) {
            n -= parts[at].iov_len;
            ++at;
        }
        if (at < parts.size() && n != 0) {
            parts[at].iov_base = static_cast<char*>(parts[at].iov_base) + n;
            parts[at].iov_len -= n;
        }
    }
    return true;
}

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `socket` can be read, within the wait's time and stop.
bool readable(int socket, Wait& wait, Clock::time_point deadline)
{
    for (;;) {
        // With 120 ms to wait and slices of 50, the polls last about 50, 50 and 20 ms. Without
        // keepWaiting there is nothing to ask in between, so one poll takes all the time left, or
        // waits without end when there is no timeout.
        int slice = wait.sliceMs;
        if (wait.timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - Clock::now()).count();
            if (left <= 0) {
                wait.timedOut = true;
                return false;
            }
            if (left < slice || !wait.keepWaiting)
                slice = int(left);
        } else if (!wait.keepWaiting) {
            slice = -1;
        }
        pollfd p{socket, POLLIN, 0};
        const int n = ::poll(&p, 1, slice);
        if (n < 0 && errno != EINTR)
            return false;
        // A hang-up or socket error also counts as readable; the caller's next read then finds it
        // out.
        if (n > 0)
            return true;
        // Reached when a slice ran out or a signal cut it short, so data that is already there is
        // taken without asking.
        if (wait.keepWaiting && !wait.keepWaiting(wait.context)) {
            wait.stopped = true;
            return false;
        }
    }
}

}

bool receive(int socket, std::string& body, std::vector<int>& fds, Wait& wait)
{
    // With a negative timeout this lies in the past, but readable looks at it only when timeoutMs
    // is 0 or more.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait.timeoutMs);
    std::uint32_t length = 0;
    std::size_t got = 0;
    // The length itself may come in pieces. Each read asks for no more than its missing bytes, so
    // the body stays in the socket.
    while (got < sizeof length) {
        if (!readable(socket, wait, deadline))
            return false;
        iovec part{reinterpret_cast<char*>(&length) + got, sizeof length - got};
        msghdr msg{};
        msg.msg_iov = &part;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            // The header's own length is taken off first: 8 bytes of payload make two descriptors
            // of 4.
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                // Added to whatever the list holds, and left there if a later step fails, so
                // closing them falls to the caller.
                fds.push_back(fd);
            }
        }
        got += std::size_t(n);
    }
    // A frame is never larger than its reports and options, far under this.
    if (length > (64u << 20))
        return false;
    body.resize(length);
    // The body gets a fresh deadline of timeoutMs, not the rest of the one used for the length. An
    // empty body succeeds at once.
    return receiveTrailer(socket, &body[0], length, wait);
}

bool receiveTrailer(int socket, void* out, std::size_t size, Wait& wait)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait.timeoutMs);
    char* to = static_cast<char*>(out);
    std::size_t got = 0;
    while (got < size) {
        // Most of a frame is there already: read first, wait only when not.
        const ssize_t n = ::recv(socket, to + got, size - got, MSG_DONTWAIT);
        if (n > 0) {
            got += std::size_t(n);
            continue;
        }
        // The other end closed before all the bytes came; what was read so far stays in the
        // buffer.
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (!readable(socket, wait, deadline))
            return false;
    }
    return true;
}

}
