#include "platform/SerialDriver.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/SerialLine.h"
#include "platform/SerialPortMap.h"
#include "protocol/ModbusRtu.h"

namespace {

using Clock = std::chrono::steady_clock;

struct OpenPort {
    int fd = -1;
    double characterMs = 1.0;
    std::vector<uint8_t> pending;
    Clock::time_point lastByte{};
    Clock::time_point emptiedAt{};  // when a read last left the driver's buffer empty
    bool lost = false;              // the line went away; only closing the port ends this
    // How many of the pending bytes were already held when the last send went out, and whether the
    // frame handed back last began among them.
    size_t heldAtSend = 0;
    bool lastFrameEarly = false;
};

std::mutex portsLock;
std::array<std::unique_ptr<OpenPort>, SerialPortMap::kLastPort + 1> ports;
std::atomic<int> byteTimeoutMs{20};
std::atomic<int> expectedReplyCount{0};
std::mutex openMessageLock;
std::string openMessage;

int OpenResult(int result, std::string message) {
    std::lock_guard guard(openMessageLock);
    openMessage = std::move(message);
    return result;
}

OpenPort* PortLocked(int port) {
    if (port < SerialPortMap::kFirstPort || port > SerialPortMap::kLastPort) return nullptr;
    return ports[port].get();
}

void ReadAvailable(OpenPort& p) {
    uint8_t chunk[256];
    for (;;) {
        const ssize_t n = read(p.fd, chunk, sizeof chunk);
        if (n <= 0) {
            // An empty raw line reads as 0 bytes; an error other than "try again" is a line that went away
            // (a pseudo-terminal whose far end closed reads EIO).
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) p.lost = true;
            p.emptiedAt = Clock::now();
            break;
        }
        p.pending.insert(p.pending.end(), chunk, chunk + n);
        p.lastByte = Clock::now();
        // A short read emptied the driver's buffer; asking again would only cost a call that finds nothing.
        if (static_cast<size_t>(n) < sizeof chunk) {
            p.emptiedAt = p.lastByte;
            break;
        }
    }
}

// A device that hung up (unplugged, or the far end of a pseudo-terminal closed) reads as nothing but
// fails every write; poll says why.
bool HungUp(int fd) {
    pollfd pfd{fd, 0, 0};
    return poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

int QSX_OpenDevice(int port, int baudRate, char parity, int dataBits, int stopBits) {
    const std::string path = SerialPortMap::Instance().PortPath(port);
    if (path.empty()) return OpenResult(0, "COM" + std::to_string(port) + " names no serial device");
    std::lock_guard guard(portsLock);
    if (ports[port]) return OpenResult(0, path + " is already open");
    SerialLineSettings settings{baudRate, parity, dataBits, stopBits};
    std::string error;
    const int fd = OpenSerialLine(path, settings, error);
    if (fd < 0) return OpenResult(0, error);
    auto p = std::make_unique<OpenPort>();
    p->fd = fd;
    p->characterMs = 1000.0 * BitsPerCharacter(settings) / baudRate;
    ports[port] = std::move(p);
    return OpenResult(1, {});
}

std::string SerialDriverMessage() {
    std::lock_guard guard(openMessageLock);
    return openMessage;
}

int QSX_CloseDevice(int port) {
    std::lock_guard guard(portsLock);
    OpenPort* p = PortLocked(port);
    if (p == nullptr) return 0;
    close(p->fd);
    ports[port].reset();
    return 1;
}

void QSX_SetByteTimeout(int ms) {
    byteTimeoutMs = ms < 0 ? 0 : ms;
}

void QSX_EvaluateReplyCount(int expected) {
    expectedReplyCount = expected;
}

int QSX_Transmit(int port, TxObj* frame, int) {
    std::lock_guard guard(portsLock);
    OpenPort* p = PortLocked(port);
    if (p == nullptr || frame == nullptr) return 0;
    // Bytes that came before are counted, and read only when there are any. Flushing the input, or a read
    // that finds nothing, first waits until the kernel has finished delivering input in progress (often
    // the tail of the answer just taken), which puts the link to sleep for nothing. Right after a read
    // emptied the buffer (the usual case: the next request follows its answer at once), no character
    // can have arrived since, and the line is not asked at all.
    const auto sinceEmptied = std::chrono::duration<double, std::milli>(Clock::now() - p->emptiedAt).count();
    if (!p->pending.empty() || sinceEmptied >= p->characterMs) {
        int waiting = 0;
        if (ioctl(p->fd, FIONREAD, &waiting) != 0 || waiting > 0) ReadAvailable(*p);
    }
    // What arrived before is kept and marked: the link sees it as a frame that began before its request.
    p->heldAtSend = p->pending.size();
    if (WriteAll(p->fd, frame->bytes, frame->length)) return 1;
    if (HungUp(p->fd)) p->lost = true;
    return 0;
}

int QSX_Receive(int port, RxObj* buffer, int* frameLength) {
    std::lock_guard guard(portsLock);
    OpenPort* p = PortLocked(port);
    if (p == nullptr || buffer == nullptr || frameLength == nullptr) return 0;
    *frameLength = 0;
    ReadAvailable(*p);
    if (p->pending.empty()) return 1;

    size_t frameSize = 0;
    const size_t expected = ModbusRtu::ExpectedReplyLength(p->pending.data(), p->pending.size());
    if (expected != 0 && p->pending.size() >= expected) {
        frameSize = expected;
    } else {
        const double silenceMs = std::max<double>(byteTimeoutMs.load(), std::ceil(3.5 * p->characterMs));
        const auto quiet = std::chrono::duration<double, std::milli>(Clock::now() - p->lastByte).count();
        if (quiet < silenceMs) return 1;
        frameSize = p->pending.size();
    }
    p->lastFrameEarly = p->heldAtSend > 0;
    p->heldAtSend = p->heldAtSend > frameSize ? p->heldAtSend - frameSize : 0;
    const size_t copied = std::min<size_t>(frameSize, buffer->length);
    std::memcpy(buffer->bytes, p->pending.data(), copied);
    p->pending.erase(p->pending.begin(), p->pending.begin() + static_cast<long>(frameSize));
    buffer->length = static_cast<uint32_t>(copied);
    *frameLength = static_cast<int>(frameSize);
    return 1;
}

bool QSX_LineLost(int port) {
    std::lock_guard guard(portsLock);
    const OpenPort* p = PortLocked(port);
    return p != nullptr && p->lost;
}

bool QSX_FramePartlyReceived(int port) {
    std::lock_guard guard(portsLock);
    const OpenPort* p = PortLocked(port);
    return p != nullptr && !p->pending.empty();
}

int QSX_ReceiveDescriptor(int port) {
    std::lock_guard guard(portsLock);
    const OpenPort* p = PortLocked(port);
    return p == nullptr ? -1 : p->fd;
}

int QSX_ArrivedBytes(int port) {
    std::lock_guard guard(portsLock);
    OpenPort* p = PortLocked(port);
    if (p == nullptr) return -1;
    int waiting = 0;
    if (ioctl(p->fd, FIONREAD, &waiting) != 0 || waiting > 0) ReadAvailable(*p);
    return static_cast<int>(p->pending.size());
}

bool QSX_LastFrameBeganBeforeSend(int port) {
    std::lock_guard guard(portsLock);
    const OpenPort* p = PortLocked(port);
    return p != nullptr && p->lastFrameEarly;
}

double QSX_CharacterMs(int port) {
    std::lock_guard guard(portsLock);
    const OpenPort* p = PortLocked(port);
    return p == nullptr ? 0.0 : p->characterMs;
}
