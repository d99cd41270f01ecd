#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "picture/codecmessages.h"

namespace {

// What the code run by `body` writes on standard error, at the descriptor.
template <class Body>
std::string stderrOf(Body body)
{
    char name[] = "/tmp/codec-messages-test.XXXXXX";
    const int file = mkstemp(name);
    unlink(name);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    body();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = pread(file, buffer, sizeof buffer, off_t(text.size()))) > 0)
        text.append(buffer, std::size_t(got));
    close(file);
    return text;
}

}

// A codec's own lines reach standard error behind the reader's prefix, the
// trail the reader's report already says dropped, and each nested turn
// hands its lines to the one around it.
TEST(CodecMessages, PrefixesWhatACodecWritesAndDropsItsTrail)
{
    const std::string seen = stderrOf([] {
        const CodecMessages outer("HEIF: ");
        std::fputs("Unknown OBU type 9\n", stderr);
        {
            const CodecMessages inner("JPEG XL: ", "./lib/jxl/");
            std::fputs("./lib/jxl/decode.cc:1234: JXL_FAILURE: truncated\n", stderr);
            EXPECT_EQ(write(STDERR_FILENO, "plain\n", 6), 6);
        }
    });
    EXPECT_EQ(seen, "HEIF: Unknown OBU type 9\nHEIF: JPEG XL: plain\n");
}
