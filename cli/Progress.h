#pragma once

#include <cstddef>
#include <string>

// Progress of long work on standard error: on a terminal a count and a bar redrawn in place; otherwise
// (a log file, a pipe) the count at every tenth of the work, one line each, so logs stay short.
class Progress {
public:
    Progress(std::string what, std::size_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Update(std::size_t done);

private:
    static constexpr int kBarWidth = 30;

    std::string what;
    std::size_t total;
    bool terminal;
    std::size_t lastTenth = 0;
    bool drawn = false;
};
