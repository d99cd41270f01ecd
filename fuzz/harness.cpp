#include "harness.h"

#include <wx/log.h>

#include "catalogue/path.h"
#include "memory/budget.h"
#include "picture/reduce/rows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folder;
std::vector<std::string> made;   // files and folders, in the order made

void removeWorkFolder()
{
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (unlink(it->c_str()) != 0)
            rmdir(it->c_str());
    rmdir(folder.c_str());
}

time_t changedAt(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        std::abort();
    return std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec);
}

}

std::string makeWorkFolder(const char* name, std::initializer_list<const char*> files)
{
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    for (int n = 0;; ++n) {
        folder = base + "/" + name + "-" + std::to_string(n);
        if (mkdir(folder.c_str(), 0700) == 0)
            break;
        if (errno != EEXIST || n == 9999) {
            std::perror(folder.c_str());
            std::abort();
        }
    }
    std::atexit(removeWorkFolder);
    std::vector<std::string> folders{folder};
    for (const char* file : files) {
        const std::string path = folder + "/" + file;
        const size_t slash = path.rfind('/');
        if (slash > folder.size()) {
            const std::string sub = path.substr(0, slash);
            if (std::find(folders.begin(), folders.end(), sub) == folders.end()) {
                if (mkdir(sub.c_str(), 0700) != 0)
                    std::abort();
                folders.push_back(sub);
                made.push_back(sub);
            }
        }
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || close(fd) != 0) {
            std::perror(path.c_str());
            std::abort();
        }
        made.push_back(path);
    }

    time_t changed = 0;
    for (const std::string& f : folders)
        changed = std::max(changed, changedAt(f));
    while (std::time(nullptr) < changed + 3)
        usleep(100 * 1000);
    return folder;
}

void makeRunsRepeatable()
{
    setenv("PHOTOVIEWER_THREADS", "1", 0);
    // In this process, where the fuzzer sees the decoders' paths, rather
    // than in the helpers, whose answers come at the pace of the machine.
    setenv("PHOTOVIEWER_DECODE", "in-process", 0);
    // The log's lines without the time of day.
    wxLog::DisableTimestamp();
    limitRowThreads(1);
    MemoryBudget::process().setSource([] {
        MemoryRoom room;
        room.cgroup = MemoryBudget::reserve.memory + (uint64_t{1} << 30);
        return room;
    });
    // Each picture reads the figures afresh: what the pictures before it
    // were granted in the last 100 ms of the machine's clock counts for
    // nothing.
    // No folder counts as changed in the last seconds: whether a listing
    // is made again must not follow the time of day.
    setFolderClock([] { return time_t{0}; });
    MemoryBudget::process().setClock([] {
        static MemoryBudget::Clock::time_point at;
        return at += std::chrono::seconds(1);
    });
}
