#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Progress of long work on standard error: on a terminal a count and a bar redrawn in place; otherwise
// (a log file, a pipe) the count at every tenth of the work, one line each, so logs stay short.
class Progress {
public:
    // On standard error, drawn as a bar when it is a terminal.
    Progress(std::string what, std::size_t total);
    Progress(std::string what, std::size_t total, std::FILE* out, bool terminal);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Update(std::size_t done);

private:
    static constexpr int kBarWidth = 30;

    std::string what;
    std::size_t total;
    std::FILE* out;
    bool terminal;
    std::size_t lastTenth = 0;
    bool drawn = false;
};
