/*
 * Captures in memory everything a Progress writes while it counts up to a total, then compares the
 * whole text for a log and for a terminal.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "cli/Progress.h"

namespace {
// What a Progress over total steps, updated after each, writes.
std::string Written(std::size_t total, bool terminal) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        Progress progress("reading", total, out, terminal);
        for (std::size_t done = 1; done <= total; ++done) progress.Update(done);
    }
    // open_memstream brings buffer and size up to date on a flush or a close, so the stream is
    // closed before they are read.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}
}  // namespace

TEST(Progress, LogGetsOneLineAtEveryTenth) {
    EXPECT_EQ(Written(20, false),
              "reading 2/20\nreading 4/20\nreading 6/20\nreading 8/20\nreading 10/20\n"
              "reading 12/20\nreading 14/20\nreading 16/20\nreading 18/20\nreading 20/20\n");
    EXPECT_EQ(Written(3, false), "reading 1/3\nreading 2/3\nreading 3/3\n");
    EXPECT_EQ(Written(0, false), "");
}

TEST(Progress, TerminalGetsACountAndABarRedrawnInPlace) {
    const std::string text = Written(2, true);
    // The bar is 30 characters wide: step 1 of 2 fills 15. The single newline comes at the very
    // end.
    EXPECT_EQ(text,
              "\rreading 1/2 [###############               ]"
              "\rreading 2/2 [##############################]\n");
}
