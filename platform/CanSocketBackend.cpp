/*
 * Carries frames between the program and a Linux CAN interface through a raw, non-blocking socket.
 * Open creates the socket, Configure tries to set the bit rate, and Start binds the socket to the
 * interface, after which Transmit and Receive can work. Failures during traffic are gathered as
 * bits in an atomic word that TakeErrors reads and clears. Interrupt sets a lasting wake-up
 * signal: a waiting Receive returns, and later calls of Transmit and Receive return 0.
 */
#include "platform/CanSocketBackend.h"

#include <libsocketcan.h>
#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CanSocketBackend::CanSocketBackend(std::string interfaceName) : interfaceName(std::move(interfaceName)) {}

CanSocketBackend::~CanSocketBackend() {
    if (socketFd >= 0) close(socketFd);
}

bool CanSocketBackend::Open(std::string& error) {
    if (!wakeup.IsValid()) {
        error = "cannot create a wake-up descriptor";
        return false;
    }
    // if_nametoindex gives 0 for an unknown name. Index 0 must not reach bind, where it would mean
    // all CAN interfaces.
    interfaceIndex = static_cast<int>(if_nametoindex(interfaceName.c_str()));
    if (interfaceIndex == 0) {
        error = "no CAN interface " + interfaceName;
        return false;
    }
    socketFd = socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
    if (socketFd < 0) {
        error = std::string("cannot open a CAN socket: ") + std::strerror(errno);
        return false;
    }
    // A raw CAN socket delivers no error frames by default; this mask asks for them, and Receive
    // turns them into an error bit.
    const can_err_mask_t errorMask = CAN_ERR_TX_TIMEOUT | CAN_ERR_CRTL | CAN_ERR_BUSOFF | CAN_ERR_BUSERROR;
    setsockopt(socketFd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errorMask, sizeof errorMask);
    return true;
}

bool CanSocketBackend::InterfaceUp() const {
    ifreq request{};
    // Copying one byte less than the field holds leaves the final null of the zeroed request in
    // place.
    std::strncpy(request.ifr_name, interfaceName.c_str(), IFNAMSIZ - 1);
    return ioctl(socketFd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP) != 0;
}

// Not being able to change the rate is no failure: the result is still true and the notice tells
// which rate applies.
bool CanSocketBackend::Configure(const CanChannelSetup& setup, std::string& notice, std::string& error) {
    can_bittiming current{};
    const bool hasTiming = can_get_bittiming(interfaceName.c_str(), &current) == 0 && current.bitrate != 0;
    if (!hasTiming) {
        // Virtual interfaces (vcan) have no bit timing at all.
        notice = interfaceName + " has no bit timing; it runs at its own speed";
        return true;
    }
    if (current.bitrate == setup.bitsPerSecond) return true;
    // The kernel refuses a new bit rate while the interface is up, so it is stopped first and
    // started again afterwards, even when setting the rate failed. An interface that was down
    // stays down until Start.
    const bool wasUp = InterfaceUp();
    const bool changed = (!wasUp || can_do_stop(interfaceName.c_str()) == 0) &&
                         can_set_bitrate(interfaceName.c_str(), setup.bitsPerSecond) == 0;
    if (wasUp) can_do_start(interfaceName.c_str());
    if (changed) {
        notice = interfaceName + " set to " + std::to_string(setup.bitsPerSecond) + " bit/s";
        return true;
    }
    notice = "cannot set the bit rate of " + interfaceName + " (" +
             std::strerror(errno == 0 ? EPERM : errno) + "); using its own rate of " +
             std::to_string(current.bitrate) + " bit/s";
    return true;
}

bool CanSocketBackend::Start(std::string& error) {
    if (!InterfaceUp() && can_do_start(interfaceName.c_str()) != 0) {
        error = interfaceName + " is down and cannot be brought up";
        return false;
    }
    sockaddr_can address{};
    address.can_family = AF_CAN;
    // Binding to the index limits the socket to this interface.
    address.can_ifindex = interfaceIndex;
    if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot bind to " + interfaceName + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Stops at the first frame the kernel does not take, so the result n means that exactly the first
// n frames were handed over and the caller can go on from frames[n].
int CanSocketBackend::Transmit(const CanFrame* frames, int count) {
    if (wakeup.Signalled()) return 0;
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        can_frame out{};
        // The flags share the 32-bit identifier word, so the identifier is masked to 29 or 11 bits
        // before they are added; stray high bits would otherwise read as flags.
        out.can_id = frames[i].extendedFlag ? (frames[i].identifier & CAN_EFF_MASK) | CAN_EFF_FLAG
                                            : frames[i].identifier & CAN_SFF_MASK;
        if (frames[i].remoteFlag) out.can_id |= CAN_RTR_FLAG;
        out.can_dlc = frames[i].dataLength > 8 ? 8 : frames[i].dataLength;
        std::memcpy(out.data, frames[i].data, out.can_dlc);
        if (write(socketFd, &out, sizeof out) != static_cast<ssize_t>(sizeof out)) {
            errors |= CanErrorInfo::kTransmitFailed;
            break;
        }
        ++sent;
    }
    return sent;
}

// Reads what is pending and waits at most once, only when nothing was stored. With three frames
// pending and room for eight, the fourth read finds nothing and 3 is returned without waiting.
int CanSocketBackend::Receive(CanFrame* frames, int maxFrames, int waitMs) {
    int n = 0;
    bool waited = false;
    while (n < maxFrames && !wakeup.Signalled()) {
        can_frame in{};
        const ssize_t got = read(socketFd, &in, sizeof in);
        if (got == static_cast<ssize_t>(sizeof in)) {
            if (in.can_id & CAN_ERR_FLAG) {
                // Error frames report bus trouble and carry no data for the caller, so they set a
                // bit and take no place in `frames`.
                errors |= CanErrorInfo::kBusError;
                continue;
            }
            CanFrame& frame = frames[n++];
            frame = CanFrame{};
            frame.extendedFlag = (in.can_id & CAN_EFF_FLAG) ? 1 : 0;
            frame.remoteFlag = (in.can_id & CAN_RTR_FLAG) ? 1 : 0;
            frame.identifier = in.can_id & (frame.extendedFlag ? CAN_EFF_MASK : CAN_SFF_MASK);
            frame.dataLength = in.can_dlc > 8 ? 8 : in.can_dlc;
            std::memcpy(frame.data, in.data, frame.dataLength);
            continue;
        }
        // EAGAIN means nothing is pending and EINTR a signal handler ran; both lead to the wait
        // below. Other errors end the call, keeping the frames already stored.
        if (got < 0 && errno != EAGAIN && errno != EINTR) {
            errors |= CanErrorInfo::kReceiveFailed;
            break;
        }
        if (n > 0 || waited) break;
        waited = true;
        if (wakeup.WaitReadable(socketFd, waitMs) != CanWakeup::Wait::Readable) break;
    }
    return n;
}

uint32_t CanSocketBackend::TakeErrors() {
    // Reading and clearing in one atomic step loses no bit that another thread sets meanwhile.
    return errors.exchange(0);
}

void CanSocketBackend::Interrupt() {
    wakeup.Signal();
}
