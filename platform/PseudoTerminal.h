#pragma once

#include <string>

// A pseudo-terminal pair in raw mode: the simulator serves on the master side, a link opens the slave
// path like any serial device. The slave side is kept open here too, so the master never sees a hang-up
// between two clients.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsValid() const { return masterFd >= 0; }
    int MasterFd() const { return masterFd; }
    const std::string& SlavePath() const { return slavePath; }
    const std::string& Error() const { return error; }

private:
    int masterFd = -1;
    int slaveFd = -1;
    std::string slavePath;
    std::string error;
};

// Puts a terminal file descriptor into raw 8-bit mode without flow control.
bool MakeRaw(int fd);
