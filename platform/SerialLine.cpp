/*
 * Opens serial devices through termios, checks that the character format took effect, and writes
 * to them. OpenSerialLine rejects an unknown speed or format before it touches the device, then
 * opens it, sets it up, reads the format back and gives the descriptor to the caller, who closes
 * it. When it fails it closes what it opened and returns -1 with the reason in error. Nothing is
 * kept between calls, so each function works from its arguments and the device alone.
 */
#include "platform/SerialLine.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// 0 stands for a speed outside the table. It is also the value of B0, which tells a terminal to
// hang up, so the caller has to reject it before setting a speed.
speed_t SpeedOf(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return 0;
    }
}
}  // namespace

int BitsPerCharacter(const SerialLineSettings& s) {
    // 8 data bits, no parity and 1 stop bit give 1 + 8 + 0 + 1 = 10 bits; 8 bits, even parity and
    // 2 stop bits give 12. SerialDriver derives its character time from this: 10 bits at 9600 baud
    // last 1000 * 10 / 9600, about 1.04 ms.
    const bool parityBit = s.parity == 'E' || s.parity == 'O' || s.parity == 'M' || s.parity == 'S';
    return 1 + s.dataBits + (parityBit ? 1 : 0) + (s.stopBits == 2 ? 2 : 1);
}

// The flags are built up from 0 and contain only bits of kLineMask, which lets OpenSerialLine
// compare them directly with what the device reports. After a false return they may be half built
// and must not be used.
bool SerialLineFlags(const SerialLineSettings& s, unsigned int& flags, std::string& error) {
    flags = 0;
    switch (s.dataBits) {
        case 6:
            flags |= CS6;
            break;
        case 7:
            flags |= CS7;
            break;
        case 8:
            flags |= CS8;
            break;
        default:
            error = "unsupported data bits " + std::to_string(s.dataBits);
            return false;
    }
    switch (s.parity) {
        case 'N':
            break;
        case 'E':
            flags |= PARENB;
            break;
        case 'O':
            flags |= PARENB | PARODD;
            break;
        // Mark and space parity: the parity bit is fixed at 1 or 0 ("stick" parity).
        case 'M':
            // Together with CMSPAR, PARODD no longer means odd: set, it fixes the bit at 1; clear,
            // at 0.
            flags |= PARENB | CMSPAR | PARODD;
            break;
        case 'S':
            flags |= PARENB | CMSPAR;
            break;
        default:
            error = std::string("unsupported parity ") + s.parity;
            return false;
    }
    if (s.stopBits == 2) {
        flags |= CSTOPB;
    } else if (s.stopBits != 1) {
        error = "unsupported stop bits " + std::to_string(s.stopBits);
        return false;
    }
    return true;
}

namespace {

// Covers each bit SerialLineFlags can set. It both clears the old format and selects what is
// compared after setting, so a flag added there belongs here too.
constexpr tcflag_t kLineMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
// Slaves of Unix 98 pseudo-terminals.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;

// A pseudo-terminal has no wire: its driver keeps 8 bits without parity whatever is asked, and
// every byte arrives whole anyway.
bool IsPseudoTerminal(int fd) {
    struct stat info {};
    // st_rdev identifies a driver only for a device node, so other files are ruled out first.
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    return major(info.st_rdev) >= kFirstPtyMajor && major(info.st_rdev) <= kLastPtyMajor;
}

}  // namespace

std::string SerialAccessGroup(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_gid != 0) {
        group entry{};
        group* found = nullptr;
        std::vector<char> buffer(4096);
        // A group without an entry also returns 0, but leaves found null, hence both tests. The
        // name lies in buffer and is copied into the returned string before buffer is freed.
        if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
            return found->gr_name;
        }
    }
    return "dialout";
}

// The error number comes in as a value because the stat in SerialAccessGroup may overwrite errno.
std::string SerialOpenFailure(const std::string& path, int errorNumber) {
    std::string reason = "cannot open " + path + ": " + std::strerror(errorNumber);
    // A refused port is the usual first-day problem on a fresh machine; the fix is membership of a group.
    if (errorNumber == EACCES || errorNumber == EPERM) {
        reason += "; the group " + SerialAccessGroup(path) +
                  " grants access to serial ports: add the user to it and log in again";
    }
    return reason;
}

int OpenSerialLine(const std::string& path, const SerialLineSettings& s, std::string& error) {
    const speed_t speed = SpeedOf(s.baudRate);
    if (speed == 0) {
        error = "unsupported baud rate " + std::to_string(s.baudRate);
        return -1;
    }
    unsigned int lineFlags = 0;
    if (!SerialLineFlags(s, lineFlags, error)) return -1;
    // O_NONBLOCK keeps open from waiting for a carrier signal and later reads from blocking.
    // O_NOCTTY keeps the port from becoming the program's controlling terminal, and O_CLOEXEC
    // keeps it out of programs started from this one.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = SerialOpenFailure(path, errno);
        return -1;
    }
    termios tio{};
    // This fails for anything that is not a terminal, which is how an ordinary file given as a
    // path is turned away.
    if (tcgetattr(fd, &tio) != 0) {
        error = path + " is not a serial device: " + std::strerror(errno);
        close(fd);
        return -1;
    }
    // cfmakeraw itself selects 8 bits without parity, so the requested format has to be applied
    // after it.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // The old size must be cleared before the new one is added: CS8 has both size bits set, so
    // adding CS7 to it would still mean 8 bits.
    tio.c_cflag &= ~(kLineMask | CRTSCTS);
    tio.c_cflag |= lineFlags;
    // With software flow control on, the XON and XOFF byte values would be swallowed instead of
    // reaching the reader as data.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once, with 0 bytes when nothing waits; ReadAvailable in
    // SerialDriver relies on that to end its loop.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        error = "cannot set the line of " + path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    // A driver may quietly keep another character format: open only with the one asked for.
    termios applied{};
    // tcsetattr reports success when it could make any of the changes, so only reading the
    // settings back shows whether the format was taken.
    if (!IsPseudoTerminal(fd) &&
        (tcgetattr(fd, &applied) != 0 || (applied.c_cflag & kLineMask) != lineFlags)) {
        error = path + " cannot take " + std::to_string(s.dataBits) + " data bits, parity " + s.parity +
                " and " + std::to_string(s.stopBits) + " stop bits";
        close(fd);
        return -1;
    }
    // Drops bytes that came in before the new settings applied, so they are not taken for the
    // start of an answer.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

bool WriteAll(int fd, const void* bytes, size_t length) {
    const auto* data = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < length) {
        // write may take only part of the data; the next round continues at done.
        const ssize_t n = write(fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The 100 ms start anew at each wait, so a slow but moving line can take longer in
            // total. When false is returned, the first done bytes may already have been sent.
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, 100) <= 0) return false;
        } else {
            return false;
        }
    }
    return true;
}
