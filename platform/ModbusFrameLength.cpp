/*
 * Works out the full length of a Modbus RTU frame from its first two or three bytes.
 */
#include "platform/ModbusFrameLength.h"

size_t ExpectedReplyLength(const uint8_t* bytes, size_t received) {
    if (received < 2) return 0;
    const uint8_t function = bytes[1];
    if (function & 0x80) return 5;  // exception: station, function, code, CRC
    if (function == 6) return 8;
    // Five bytes surround the data (station, function, byte count, CRC), so a byte count of 4
    // gives 9.
    if (function == 3) return received < 3 ? 0 : 5 + static_cast<size_t>(bytes[2]);
    return 0;
}

size_t ExpectedRequestLength(const uint8_t* bytes, size_t received) {
    if (received < 2) return 0;
    const uint8_t function = bytes[1];
    return function == 3 || function == 6 ? 8 : 0;
}
