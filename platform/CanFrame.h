#pragma once

#include <cstdint>

#include "protocol/CanDriveFrame.h"

// One CAN frame as the adapter driver hands it over, in either direction.
struct CanFrame {
    uint32_t identifier = 0;   // 11 or 29 bits
    uint32_t timeStamp = 0;    // filled on receive, in 0.1 ms units of the driver's own clock
    uint8_t timeFlag = 0;      // 1 when timeStamp is valid
    uint8_t sendType = 0;      // 0 normal (with retransmission)
    uint8_t remoteFlag = 0;    // 1 remote frame
    uint8_t extendedFlag = 0;  // 1 for a 29-bit identifier
    uint8_t dataLength = 0;    // 0 to 8
    uint8_t data[8] = {};
    uint8_t reserved[3] = {};
};

// The adapter frame that carries a drive frame (always an extended data frame), and the drive frame a
// received adapter frame holds.
CanFrame ToCanFrame(const CanDriveFrame& frame);
CanDriveFrame ToDriveFrame(const CanFrame& frame);

// Settings of one CAN channel before it starts. The two timing bytes are the bus-timing registers of an
// SJA1000 controller clocked at 16 MHz; adapters that take a reference value instead ignore them.
struct CanInitConfig {
    uint32_t acceptanceCode = 0;
    uint32_t acceptanceMask = 0xFFFFFFFF;  // every bit "don't care": receive all frames
    uint8_t reserved = 0;
    uint8_t filter = 0;
    uint8_t timing0 = 0;
    uint8_t timing1 = 0;
    uint8_t mode = 0;  // 0 normal, 1 listen only
};

// What the adapter reports after a failed or empty receive.
struct CanErrorInfo {
    uint32_t errorCode = 0;  // CanErrorInfo::k... bits collected since the last read
    uint8_t passiveErrorData[3] = {};
    uint8_t arbitrationLostErrorData = 0;

    static constexpr uint32_t kDeviceNotOpen = 0x0100;
    static constexpr uint32_t kReceiveFailed = 0x0200;
    static constexpr uint32_t kTransmitFailed = 0x0400;
    static constexpr uint32_t kBusError = 0x0800;
};
