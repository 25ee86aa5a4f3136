#pragma once

#include <string>

// Which back-end the CAN adapter driver opens: "socketcan:IFACE", "slcan:PATH" (optionally
// "slcan:PATH@BAUD" for the serial line's own speed) or "virtual".
struct CanBackendChoice {
    enum class Kind { SocketCan, Slcan, Virtual };
    static constexpr const char* kDefaultInterface = "can0";
    static constexpr int kDefaultSlcanBaudRate = 115200;

    Kind kind = Kind::SocketCan;
    std::string target = kDefaultInterface;  // interface name or serial device path
    int serialBaudRate = kDefaultSlcanBaudRate;

    static bool Parse(const std::string& text, CanBackendChoice& choice, std::string& error);
    std::string Text() const;
};
