/*
 * Creates a pseudo-terminal pair, switches both ends to raw mode and closes them on destruction.
 * If the master side cannot be set up, masterFd stays -1, which IsValid reports, and the reason is
 * kept in `error`.
 */
#include "platform/PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // With both values at 0 a read returns at once with whatever is there, even nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

PseudoTerminal::PseudoTerminal() {
    masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (masterFd < 0 || grantpt(masterFd) != 0 || unlockpt(masterFd) != 0) {
        // The message is built before close, which could change errno.
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        if (masterFd >= 0) close(masterFd);
        masterFd = -1;
        return;
    }
    char name[128] = {};
    if (ptsname_r(masterFd, name, sizeof name) != 0) {
        error = "cannot name the pseudo-terminal";
        close(masterFd);
        masterFd = -1;
        return;
    }
    slavePath = name;
    slaveFd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveFd >= 0) MakeRaw(slaveFd);
    MakeRaw(masterFd);
}

PseudoTerminal::~PseudoTerminal() {
    if (slaveFd >= 0) close(slaveFd);
    if (masterFd >= 0) close(masterFd);
}
