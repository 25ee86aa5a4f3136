#pragma once

#include <cstdint>

// The link settings the user last confirmed: one record per link type. The settings dialog and the
// project reader fill them; the link devices take their copies from them when a link opens.
struct SerialSettings {
    int32_t port = 1;
    int32_t baudRate = 9600;
    char parity = 'N';  // N, O, E, M or S
    int32_t dataBits = 8;
    int32_t stopBits = 1;  // the number of stop bits, 1 or 2
    int32_t timeoutMs = 500;
    int32_t frameTimeoutMs = 50;
    int32_t resendCount = 1;
    // For drives that refuse reads of several registers at once.
    bool oneRequestPerCode = false;
};

struct CanSettings {
    static constexpr int32_t kUsbCan1 = 3;
    static constexpr int32_t kUsbCan2 = 4;
    static constexpr int32_t kUsbCan2EU = 21;

    int32_t deviceType = kUsbCan2EU;  // adapter driver type: 3 USBCAN1, 4 USBCAN2, 21 USBCAN_2E_U
    int32_t baudRateK = 1000;
    int32_t timeoutMs = 500;
    int32_t resendCount = 1;
};

struct UsbSettings {
    int32_t timeoutMs = 500;
    int32_t resendCount = 1;
};

struct CommunicationSettings {
    SerialSettings serial;
    CanSettings can;
    UsbSettings usb;
};
