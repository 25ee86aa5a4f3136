/*
 * Translates a back-end choice from its text form to the struct and back. Text leaves out a serial
 * speed equal to the default, which Parse fills in again.
 */
#include "platform/CanBackendChoice.h"

#include <cstdlib>

bool CanBackendChoice::Parse(const std::string& text, CanBackendChoice& choice, std::string& error) {
    CanBackendChoice parsed;
    if (text == "virtual") {
        parsed.kind = Kind::Virtual;
        parsed.target.clear();
    } else if (text == "socketcan" || text.rfind("socketcan:", 0) == 0) {
        parsed.kind = Kind::SocketCan;
        // The prefix with its colon is 10 characters long, so both "socketcan" and "socketcan:"
        // keep the default interface can0.
        if (text.size() > 10) parsed.target = text.substr(10);
    } else if (text.rfind("slcan:", 0) == 0 && text.size() > 6) {
        parsed.kind = Kind::Slcan;
        parsed.target = text.substr(6);
        // The last '@' separates the speed: "slcan:/dev/ttyS0@9600" gives the path /dev/ttyS0 and
        // 9600 baud.
        const size_t at = parsed.target.rfind('@');
        if (at != std::string::npos) {
            char* end = nullptr;
            const long baud = std::strtol(parsed.target.c_str() + at + 1, &end, 10);
            // Rejects a speed without digits, with trailing characters, or not above zero.
            if (end == parsed.target.c_str() + at + 1 || *end != '\0' || baud <= 0) {
                error = "bad serial speed in " + text;
                return false;
            }
            parsed.serialBaudRate = static_cast<int>(baud);
            parsed.target.erase(at);
        }
        if (parsed.target.empty()) {
            error = "slcan needs a device path: slcan:PATH";
            return false;
        }
    } else {
        error = "unknown CAN back-end " + text + " (virtual, slcan:PATH or socketcan:IFACE)";
        return false;
    }
    // Written only on success, so after a failed parse the caller's choice is unchanged.
    choice = parsed;
    return true;
}

std::string CanBackendChoice::Text() const {
    switch (kind) {
        case Kind::Virtual:
            return "virtual";
        case Kind::Slcan:
            return "slcan:" + target +
                   (serialBaudRate != kDefaultSlcanBaudRate ? "@" + std::to_string(serialBaudRate) : "");
        case Kind::SocketCan:
            return "socketcan:" + target;
    }
    return {};
}
