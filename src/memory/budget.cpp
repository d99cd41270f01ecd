#include "memory/budget.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Measured with the benchmark's "reserve" section: from the start of the
// load to the frame shown at 1200 x 900 with a 12 MP picture fitted and the
// log's window open with a thousand reports, the process grows, beyond the
// picture's pixels, by 16 MB of resident memory and by 157 MB of address
// space. The address space moves most from run to run: GTK's threads each
// reserve a malloc arena of 64 MB (and a stack of 8 MB), and the real
// program with its window up was seen at anywhere from 200 to 475 MB; with
// 256 MB kept, a run under a tight limit ended with its frame never mapped.
// Kept: four times the resident growth, for a log of thousands of reports
// and a larger screen, and 512 MB of address space, the largest spread seen
// with an arena and a thread to spare.
const MemoryReserve MemoryBudget::reserve = {uint64_t{64} << 20, uint64_t{512} << 20};

uint64_t MemoryRoom::least() const
{
    return std::min({system, cgroup, addressSpace});
}

MemoryReserve reserveIn(const MemoryRoom& room, const MemoryReserve& base, bool partlyReduced)
{
    if (room.limited())
        return base;
    const uint64_t desktop =
        std::max({uint64_t{1} << 30, room.physical / 10, partlyReduced ? room.physical / 4 : 0});
    return {std::max(base.memory, desktop), base.addressSpace};
}

uint64_t roomLeft(const MemoryRoom& room, const MemoryReserve& reserve)
{
    auto beyond = [](uint64_t figure, uint64_t kept) { return figure > kept ? figure - kept : 0; };
    return std::min(beyond(std::min(room.system, room.cgroup), reserve.memory),
                    beyond(room.addressSpace, reserve.addressSpace));
}

bool pictureFits(const MemoryRoom& room, uint64_t need, const MemoryReserve& reserve)
{
    auto leaves = [need](uint64_t figure, uint64_t kept) {
        return figure >= kept && figure - kept >= need;
    };
    return leaves(std::min(room.system, room.cgroup), reserve.memory) &&
           leaves(room.addressSpace, reserve.addressSpace);
}

namespace {

// Reads a small file of the kernel's into `buffer` without allocating: the
// figures are wanted most when memory is short.
size_t readSmall(const char* path, char* buffer, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t got = 0;
    while (got + 1 < size) {
        const ssize_t n = read(fd, buffer + got, size - 1 - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fd);
    buffer[got] = '\0';
    return got;
}

bool readNumber(const char* path, uint64_t& value)
{
    char text[64];
    if (readSmall(path, text, sizeof text) == 0)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return end != text && errno == 0;
}

// The value after `key` (a line's start, e.g. "MemAvailable:") in `text`.
bool findField(const char* text, const char* key, uint64_t& value)
{
    const size_t keyLength = std::strlen(key);
    for (const char* line = text; line && *line; line = std::strchr(line, '\n')) {
        if (*line == '\n')
            ++line;
        if (std::strncmp(line, key, keyLength) == 0) {
            char* end = nullptr;
            value = std::strtoull(line + keyLength, &end, 10);
            return end != line + keyLength;
        }
    }
    return false;
}

// A cgroup directory with a memory limit, and the names of its files.
struct LimitedGroup
{
    std::string directory;
    uint64_t limit;
    bool v2;
};

// Where the hierarchy holding the memory controller is mounted: for v2 the
// cgroup2 mount, for v1 the cgroup mount whose options name "memory".
std::string mountOf(bool v2)
{
    FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
    if (!mounts)
        return {};
    std::string found;
    char line[4096];
    while (found.empty() && std::fgets(line, sizeof line, mounts)) {
        // id parent major:minor root mountpoint options - fstype source superoptions
        const char* dash = std::strstr(line, " - ");
        if (!dash)
            continue;
        char point[2048], fstype[64], source[256], options[1024] = "";
        if (std::sscanf(line, "%*s %*s %*s %*s %2047s", point) != 1 ||
            std::sscanf(dash + 3, "%63s %255s %1023s", fstype, source, options) < 2)
            continue;
        if (v2 ? std::strcmp(fstype, "cgroup2") == 0
               : std::strcmp(fstype, "cgroup") == 0 &&
                     (std::strstr(options, ",memory") || std::strncmp(options, "memory", 6) == 0))
            found = point;
    }
    std::fclose(mounts);
    return found;
}

// The groups, from the process's own up to the hierarchy's root, that set a
// memory limit. Found once: a process does not change groups while loading.
std::vector<LimitedGroup> findLimitedGroups()
{
    std::vector<LimitedGroup> groups;
    FILE* own = std::fopen("/proc/self/cgroup", "re");
    if (!own)
        return groups;
    std::string v1Path, v2Path;
    bool haveV2 = false;
    char line[4096];
    while (std::fgets(line, sizeof line, own)) {
        // hierarchy-id:controllers:path
        char* first = std::strchr(line, ':');
        char* second = first ? std::strchr(first + 1, ':') : nullptr;
        if (!second)
            continue;
        std::string path(second + 1);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        const std::string controllers(first + 1, second);
        if (controllers.empty() && std::strncmp(line, "0:", 2) == 0) {
            v2Path = path;
            haveV2 = true;
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            v1Path = path;
        }
    }
    std::fclose(own);

    auto walk = [&groups](const std::string& mount, std::string path, bool v2) {
        if (mount.empty())
            return;
        for (;;) {
            const std::string directory = mount + (path == "/" ? "" : path);
            uint64_t limit;
            if (readNumber((directory + (v2 ? "/memory.max" : "/memory.limit_in_bytes")).c_str(),
                           limit) &&
                limit < (uint64_t{1} << 62))   // v1 writes "no limit" as about 2^63
                groups.push_back({directory, limit, v2});
            if (path.empty() || path == "/")
                break;
            const size_t slash = path.rfind('/');
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
    };
    if (!v1Path.empty())
        walk(mountOf(false), v1Path, false);
    if (haveV2)
        walk(mountOf(true), v2Path, true);   // "max" reads as no number: no limit
    return groups;
}

uint64_t cgroupRoom()
{
    static const std::vector<LimitedGroup> groups = findLimitedGroups();
    uint64_t room = MemoryRoom::unlimited;
    for (const LimitedGroup& g : groups) {
        uint64_t used;
        if (!readNumber((g.directory + (g.v2 ? "/memory.current" : "/memory.usage_in_bytes")).c_str(),
                        used))
            continue;
        char stat[8192];
        uint64_t inactiveFile = 0;
        if (readSmall((g.directory + "/memory.stat").c_str(), stat, sizeof stat) != 0)
            findField(stat, g.v2 ? "inactive_file " : "total_inactive_file ", inactiveFile);
        used -= std::min(used, inactiveFile);
        room = std::min(room, g.limit - std::min(g.limit, used));
    }
    return room;
}

}

MemoryRoom systemMemoryRoom()
{
    MemoryRoom room;
    char text[4096];
    if (readSmall("/proc/meminfo", text, sizeof text) != 0) {
        uint64_t kB;
        if (findField(text, "MemAvailable:", kB))
            room.system = kB * 1024;
        if (findField(text, "MemTotal:", kB))
            room.physical = kB * 1024;
    }
    room.cgroup = cgroupRoom();
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        uint64_t pages = 0;
        if (readSmall("/proc/self/statm", text, sizeof text) != 0)
            pages = std::strtoull(text, nullptr, 10);
        const uint64_t size = pages * uint64_t(sysconf(_SC_PAGESIZE));
        room.addressSpace = limit.rlim_cur - std::min<uint64_t>(limit.rlim_cur, size);
    }
    return room;
}

MemoryBudget& MemoryBudget::process()
{
    static MemoryBudget budget;
    return budget;
}

MemoryBudget::Source MemoryBudget::setSource(Source replacement)
{
    Source previous = std::move(source);
    source = std::move(replacement);
    haveRoom = false;
    return previous;
}

MemoryBudget::Now MemoryBudget::setClock(Now now)
{
    Now previous = std::move(clock);
    clock = std::move(now);
    haveRoom = false;
    return previous;
}

MemoryRoom givenBack(const MemoryRoom& room, uint64_t mapped, uint64_t backed)
{
    MemoryRoom figures = room;
    const auto grow = [](uint64_t& figure, uint64_t by) {
        if (figure != MemoryRoom::unlimited)
            figure += std::min(by, MemoryRoom::unlimited - 1 - figure);
    };
    grow(figures.system, backed);
    grow(figures.cgroup, backed);
    grow(figures.addressSpace, mapped);
    return figures;
}

MemoryRoom MemoryBudget::read()
{
    const MemoryRoom figures = source ? source() : givenBack(systemMemoryRoom(), held.mapped.load(), held.backed.load());
    return givenBack(figures, uncounted, 0);
}

bool MemoryBudget::admit(uint64_t need, uint64_t whole)
{
    const uint64_t asked = std::max(need, whole);
    const Clock::time_point now = clock ? clock() : Clock::now();
    auto less = [](const MemoryRoom& r, uint64_t taken) {
        MemoryRoom left = r;
        for (uint64_t* figure : {&left.system, &left.cgroup, &left.addressSpace})
            if (*figure != MemoryRoom::unlimited)
                *figure -= std::min(*figure, taken);
        return left;
    };
    // The figures are trusted between readings only while twice this
    // picture (or the room asked) and 32 MB more would still fit: what else
    // takes memory in 100 ms is small, and near the limit each picture
    // reads them.
    const uint64_t margin = asked > (MemoryRoom::unlimited - (uint64_t{32} << 20)) / 2
                                ? MemoryRoom::unlimited
                                : 2 * asked + (uint64_t{32} << 20);
    if (!haveRoom || now - readAt > std::chrono::milliseconds(100) ||
        !pictureFits(less(room, taken), margin, reserveIn(room, reserve, partlyReduced))) {
        room = read();
        taken = stillRunning;
        readAt = now;
        haveRoom = true;
    }
    if (!pictureFits(less(room, taken), asked, reserveIn(room, reserve, partlyReduced)))
        return false;
    taken = taken > MemoryRoom::unlimited - need ? MemoryRoom::unlimited : taken + need;
    return true;
}
