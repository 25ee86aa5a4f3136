#pragma once

#include <cstdint>

// Conversions between the adapters' bit-timing values and a nominal bit rate in bit/s.
namespace CanBitRate {

// The two bus-timing bytes of an SJA1000 at 16 MHz (types 3 and 4). 0 when they describe no rate a
// CAN bus can run at (above 1 Mbit/s).
uint32_t FromTimingBytes(uint8_t timing0, uint8_t timing1);

// The reference value of the adapter type that is clocked at 36 MHz (type 21): prescaler minus one in
// bits 0 to 15, time segment 1 minus one in bits 16 to 19, time segment 2 minus one in bits 20 to 22.
// 0 when it describes no usable rate.
uint32_t FromReference(uint32_t reference);

// Finds SJA1000 timing bytes (16 MHz, 8 to 25 time quanta per bit, sample point near 75 %) for an exact
// bit rate; false when there are none.
bool ToTimingBytes(uint32_t bitsPerSecond, uint8_t& timing0, uint8_t& timing1);

}  // namespace CanBitRate
