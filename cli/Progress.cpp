#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>

Progress::Progress(std::string what, std::size_t total)
    : what(std::move(what)), total(total), terminal(isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
    if (terminal && drawn) std::fprintf(stderr, "\n");
}

void Progress::Update(std::size_t done) {
    if (total == 0) return;
    if (terminal) {
        const int filled = static_cast<int>(done * kBarWidth / total);
        std::fprintf(stderr, "\r%s %zu/%zu [%.*s%*s]", what.c_str(), done, total, filled,
                     "##############################", kBarWidth - filled, "");
        drawn = true;
        return;
    }
    const std::size_t tenth = done * 10 / total;
    if (tenth > lastTenth) {
        std::fprintf(stderr, "%s %zu/%zu\n", what.c_str(), done, total);
        lastTenth = tenth;
    }
}
