#include "harness.h"

#include "memory/budget.h"
#include "picture/rows.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folder, path;

void removeWorkFolder()
{
    unlink(path.c_str());
    rmdir(folder.c_str());
}

}

std::string makeWorkFolder(const char* name, const char* file)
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
    path = folder + "/" + file;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || close(fd) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    std::atexit(removeWorkFolder);

    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        std::abort();
    const time_t changed = info.st_mtim.tv_sec > info.st_ctim.tv_sec ? info.st_mtim.tv_sec
                                                                     : info.st_ctim.tv_sec;
    while (std::time(nullptr) < changed + 3)
        usleep(100 * 1000);
    return path;
}

void makeRunsRepeatable()
{
    setenv("PHOTOVIEWER_THREADS", "1", 0);
    limitRowThreads(1);
    MemoryBudget::process().setSource([] {
        MemoryRoom room;
        room.cgroup = MemoryBudget::reserve.memory + (uint64_t{1} << 30);
        return room;
    });
}
