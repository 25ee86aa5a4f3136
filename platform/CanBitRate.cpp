/*
 * Computes bit rates by dividing the controller clock by the prescaler times the time quanta per
 * bit, and searches the opposite way for timing bytes. A bit is one synchronisation quantum plus
 * two segments, and the registers hold each value minus one. A result of 0 stands for no usable
 * rate.
 */
#include "platform/CanBitRate.h"

namespace CanBitRate {
namespace {
constexpr uint32_t kSja1000ClockHz = 16'000'000;
constexpr uint32_t kReferenceClockHz = 36'000'000;
constexpr uint32_t kMaxBitRate = 1'000'000;

uint32_t Usable(uint64_t divisor, uint32_t clock) {
    if (divisor == 0) return 0;
    const uint64_t rate = clock / divisor;
    return rate == 0 || rate > kMaxBitRate ? 0 : static_cast<uint32_t>(rate);
}
}  // namespace

// Example: bytes 00 1C give prescaler 2 and segments 13 and 2, so 16 MHz / (2 * 16) = 500000
// bit/s.
uint32_t FromTimingBytes(uint8_t timing0, uint8_t timing1) {
    const uint32_t prescaler = 2u * ((timing0 & 0x3Fu) + 1u);
    const uint32_t segment1 = (timing1 & 0x0Fu) + 1u;
    const uint32_t segment2 = ((timing1 >> 4) & 0x07u) + 1u;
    return Usable(static_cast<uint64_t>(prescaler) * (1u + segment1 + segment2), kSja1000ClockHz);
}

// Example: 0x00270005 gives prescaler 6 and segments 8 and 3, so 36 MHz / (6 * 12) = 500000 bit/s.
uint32_t FromReference(uint32_t reference) {
    const uint32_t prescaler = (reference & 0xFFFFu) + 1u;
    const uint32_t segment1 = ((reference >> 16) & 0x0Fu) + 1u;
    const uint32_t segment2 = ((reference >> 20) & 0x07u) + 1u;
    return Usable(static_cast<uint64_t>(prescaler) * (1u + segment1 + segment2), kReferenceClockHz);
}

bool ToTimingBytes(uint32_t bitsPerSecond, uint8_t& timing0, uint8_t& timing1) {
    if (bitsPerSecond == 0 || bitsPerSecond > kMaxBitRate) return false;
    // Sixteen quanta first (the usual choice), then shorter, then longer bits.
    static constexpr uint32_t kQuantaOrder[] = {16, 15, 14, 13, 12, 11, 10, 9,  8,
                                                17, 18, 19, 20, 21, 22, 23, 24, 25};
    for (uint32_t quanta : kQuantaOrder) {
        for (uint32_t scale = 1; scale <= 64; ++scale) {
            // Rounds down just as Usable does, so the bytes found decode to the rate asked for.
            if (kSja1000ClockHz / (2u * scale * quanta) != bitsPerSecond) continue;
            // Sample point near 75 %, within the register's limits (segment 1 up to 16, segment 2 up to 8).
            uint32_t segment2 = quanta / 4;
            // Moves the excess of segment 1 into segment 2: 25 quanta would split 18 and 6, and
            // become 16 and 8.
            if (quanta - 1 - segment2 > 16) segment2 = quanta - 17;
            if (segment2 > 8) continue;
            const uint32_t segment1 = quanta - 1 - segment2;
            // For 500000 bit/s, 16 quanta at scale 1 match first; segments 11 and 4 give bytes 00
            // 3A.
            timing0 = static_cast<uint8_t>(scale - 1);
            timing1 = static_cast<uint8_t>(((segment2 - 1) << 4) | (segment1 - 1));
            return true;
        }
    }
    return false;
}

}  // namespace CanBitRate
