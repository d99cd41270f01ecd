#include "load/sandbox.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Names the refused call, then ends: the viewer sees the helper die and
// leaves the picture out, and whoever reads standard error knows why.
void refused(int, siginfo_t* info, void*)
{
    char text[96];
    const int n = std::snprintf(text, sizeof text,
                                "photoviewer-decode: system call %d refused by the sandbox\n",
                                info->si_syscall);
    if (n > 0 && write(STDERR_FILENO, text, std::size_t(n)) < 0) {
        // nothing more to be done
    }
    _exit(159);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

}

bool enterSandbox()
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    struct sigaction action {};
    action.sa_sigaction = refused;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSYS, &action, nullptr);

    // A sanitizer's runtime reads /proc and its own files, stops the
    // threads to look for leaks and prints through calls of its own: its
    // build lets every call through that is not refused below.
    scmp_filter_ctx filter = seccomp_init(sanitized ? SCMP_ACT_ALLOW : SCMP_ACT_TRAP);
    if (!filter)
        return false;
    bool ok = true;
    // (Allowing what the default allows is an error to libseccomp.)
    const auto allow = [&](int call) {
        ok = ok && (sanitized || seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0);
    };
    const auto answer = [&](int call, int error) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), call, 0) == 0;
    };

    // Reading the picture from the descriptor it was given, and sizing it.
    for (int call : {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek),
                     SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx)})
        allow(call);
    // Memory: the allocator, the codecs' aligned buffers, the threads' stacks.
    for (int call : {SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap),
                     SCMP_SYS(mprotect), SCMP_SYS(madvise)})
        allow(call);
    // The codecs' own threads (libheif, dav1d, libde265, libjxl) and the
    // finishing step's: a thread only, never a process (clone3 answers
    // ENOSYS, so that the C library uses clone, whose flags can be read).
    ok = ok && (sanitized || seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0);
    answer(SCMP_SYS(clone3), ENOSYS);
    // dav1d names its threads; no other prctl.
    ok = ok && (sanitized || seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1,
                                              SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)) == 0);
    for (int call : {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
                     SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(gettid),
                     SCMP_SYS(getpid), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
                     SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep),
                     SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom),
                     SCMP_SYS(sysinfo)})
        allow(call);
    // The socket to the viewer, the picture's memfd, standard error: the
    // only descriptors it has to write to, since it opens none.
    for (int call : {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(sendmsg), SCMP_SYS(sendto),
                     SCMP_SYS(recvmsg), SCMP_SYS(recvfrom), SCMP_SYS(poll), SCMP_SYS(ppoll),
                     SCMP_SYS(memfd_create), SCMP_SYS(ftruncate), SCMP_SYS(close),
                     SCMP_SYS(dup), SCMP_SYS(dup2), SCMP_SYS(dup3), SCMP_SYS(fcntl)})
        allow(call);
    // Its CPU time, told to the viewer; abort's signal to itself; the end.
    for (int call : {SCMP_SYS(getrusage), SCMP_SYS(tgkill), SCMP_SYS(rt_sigaction),
                     SCMP_SYS(exit), SCMP_SYS(exit_group)})
        allow(call);
    // Refused with an error the libraries handle: no file is ever opened
    // (the C library's count of processors, a thread's name, falls back),
    // the limits the viewer set stay, standard error is no terminal.
    for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(creat)})
        answer(call, EACCES);
    for (int call : {SCMP_SYS(setrlimit), SCMP_SYS(prlimit64)})
        answer(call, EPERM);
    answer(SCMP_SYS(ioctl), ENOTTY);

    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}
