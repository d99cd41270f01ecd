/*
 * Points standard error at an anonymous memory file while an object lives. The destructor restores
 * the descriptor first and only then prints the kept lines, so they reach the real output. The
 * lock outlasts both steps, being the first member made and the last destroyed.
 */
#include "picture/codecmessages.h"

#include <cstdio>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

CodecMessages::CodecMessages(const char* prefix, const char* dropped)
    : lock(turn()), prefix(prefix), dropped(dropped)
{
    std::fflush(stderr);
    memory = memfd_create("codec-messages", MFD_CLOEXEC);
    // A negative saved means nothing was redirected, so the destructor has nothing to restore or
    // replay.
    saved = memory >= 0 ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(memory, STDERR_FILENO) < 0) {
        if (saved >= 0)
            close(saved);
        saved = -1;
    }
}

CodecMessages::~CodecMessages()
{
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        std::string text;
        char buffer[4096];
        ssize_t got;
        // The duplicated descriptor shares its file offset, which writing left at the end; pread
        // reads from the start regardless.
        while (text.size() < 65536 &&
               (got = pread(memory, buffer, sizeof buffer, off_t(text.size()))) > 0)
            text.append(buffer, std::size_t(got));
        const std::string drop = dropped ? dropped : "";
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(from, end - from);
            if (!line.empty() && (drop.empty() || line.compare(0, drop.size(), drop) != 0))
                std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
            from = end + 1;
        }
    }
    if (memory >= 0)
        close(memory);
}

std::recursive_mutex& CodecMessages::turn()
{
    static std::recursive_mutex m;
    return m;
}
