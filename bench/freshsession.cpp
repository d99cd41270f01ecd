/*
 * Sets up a throwaway home under /tmp with a session bus of its own, and holds the helpers that
 * start a program in it. The constructor makes the folders, then the variables that name them,
 * then the daemon, which needs both. startBus() forks with an argv and envp already built by
 * environmentWith() and execList(), then adds the bus's address to the variables. The destructor
 * ends the daemon before it deletes the folders.
 */
#include "freshsession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filename.h>

FreshSession::FreshSession()
{
    char dir[] = "/tmp/photoviewer-bench-home-XXXXXX";
    // On failure home stays empty, so ok() is false and the destructor removes nothing.
    if (!mkdtemp(dir))
        return;
    home = dir;
    const std::string config = home + "/.config", cache = home + "/.cache",
                      data = home + "/.local/share", runtime = home + "/runtime";
    // mkdir makes one level at a time, so .local must come before .local/share.
    for (const std::string& d : {config, cache, home + "/.local", data, runtime})
        mkdir(d.c_str(), 0700);
    env = {"HOME=" + home, "XDG_CONFIG_HOME=" + config, "XDG_CACHE_HOME=" + cache,
           "XDG_DATA_HOME=" + data, "XDG_RUNTIME_DIR=" + runtime};
    startBus();
}

FreshSession::~FreshSession()
{
    // With no daemon bus is -1, and kill() on -1 would signal every process this user may signal.
    if (bus > 0) {
        kill(bus, SIGKILL);
        waitpid(bus, nullptr, 0);
    }
    if (!home.empty())
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
}

void FreshSession::startBus()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Everything the child needs is made before it is forked: this process
    // has threads, and only the exec is safe in a child of them.
    const std::vector<std::string> environment = environmentWith(env);
    const std::vector<char*> envp = execList(environment);
    // The write end has no close-on-exec flag, so the daemon inherits it under this same number.
    const std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork",
                                           "--print-address=" + std::to_string(fds[1])};
    const std::vector<char*> argv = execList(args);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Without this close, read() would never see the pipe's end if the daemon died silent.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    bus = pid;
    // The daemon prints its address once it listens: the bus is up.
    std::string address;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        address += c;
    close(fds[0]);
    if (!address.empty())
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        // The last folder has no colon after it: find() gives npos, cut to the length.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // The '=' is part of the comparison, so HOME=x replaces HOME= but not HOMEDIR=.
        const size_t len = eq ? size_t(eq - *e) + 1 : std::strlen(*e);
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
            return x.compare(0, len, *e, len) == 0;
        });
        if (!replaced)
            out.emplace_back(*e);
    }
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

std::vector<char*> execList(const std::vector<std::string>& strings)
{
    std::vector<char*> list;
    list.reserve(strings.size() + 1);
    // The pointers hold only while strings lives unchanged.
    for (const std::string& s : strings)
        list.push_back(const_cast<char*>(s.c_str()));
    list.push_back(nullptr);
    return list;
}
