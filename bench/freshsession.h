#ifndef PHOTOVIEWER_BENCH_FRESHSESSION_H
#define PHOTOVIEWER_BENCH_FRESHSESSION_H

#include <string>
#include <sys/types.h>
#include <vector>

// A desktop session as a new user's, for one start of another viewer: a
// home, configuration, cache and runtime folder of its own, empty (no
// thumbnails, no window sizes, no state of a run before), and a session
// bus of its own already running, as a desktop has one before anyone
// opens a picture. Everything goes when it does.
class FreshSession
{
public:
    FreshSession();
    ~FreshSession();
    FreshSession(const FreshSession&) = delete;
    FreshSession& operator=(const FreshSession&) = delete;

    bool ok() const { return !home.empty(); }
    // NAME=VALUE lines for the viewer's environment.
    const std::vector<std::string>& environment() const { return env; }

private:
    void startBus();

    std::string home;
    std::vector<std::string> env;
    pid_t bus = -1;
};

// This process's environment with `extra`'s NAME=VALUE lines in place of
// the names they set.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra);

// Pointers to the texts of `strings`, a null one last: an exec's argv or
// envp, made before a fork.
std::vector<char*> execList(const std::vector<std::string>& strings);

// Whether `program` is found on the PATH.
bool onPath(const std::string& program);

#endif
