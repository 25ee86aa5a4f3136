/*
 * Shows progress as a redrawn bar or as plain lines, a choice fixed at construction. The
 * destructor ends a drawn bar's line, so later output starts on a new one.
 */
#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>

Progress::Progress(std::string what, std::size_t total)
    : Progress(std::move(what), total, stderr, isatty(STDERR_FILENO) == 1) {}

Progress::Progress(std::string what, std::size_t total, std::FILE* out, bool terminal)
    : what(std::move(what)), total(total), out(out), terminal(terminal) {}

Progress::~Progress() {
    if (terminal && drawn) std::fprintf(out, "\n");
}

void Progress::Update(std::size_t done) {
    // Also keeps the divisions below from dividing by zero.
    if (total == 0) return;
    if (terminal) {
        const int filled = static_cast<int>(done * kBarWidth / total);
        std::fprintf(out, "\r%s %zu/%zu [%.*s%*s]", what.c_str(), done, total, filled,
                     "##############################", kBarWidth - filled, "");
        drawn = true;
        return;
    }
    // Whole tenths: with a total of 25, done 2 gives 0 and prints nothing, done 3 gives 1 and
    // prints.
    const std::size_t tenth = done * 10 / total;
    if (tenth > lastTenth) {
        std::fprintf(out, "%s %zu/%zu\n", what.c_str(), done, total);
        lastTenth = tenth;
    }
}
