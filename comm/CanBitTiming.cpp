/*
 * Translates adapter models and bit rates into driver values by searching small constant tables
 * from the top. Adapter lookups share one table, so a new model needs one row there. Both rate
 * tables cover the same fifteen rates, and a rate added to only one would be missing for the
 * adapters that use the other.
 */
#include "comm/CanBitTiming.h"

namespace CanBitTiming {
namespace {

struct TimingRow {
    int baudRateK;
    uint8_t timing0;
    uint8_t timing1;
};

constexpr TimingRow kTimingTable[] = {
    {5, 0xBF, 0xFF},   {10, 0x31, 0x1C},  {20, 0x18, 0x1C},  {40, 0x87, 0xFF},  {50, 0x09, 0x1C},
    {80, 0x83, 0xFF},  {100, 0x04, 0x1C}, {125, 0x03, 0x1C}, {200, 0x81, 0xFA}, {250, 0x01, 0x1C},
    {400, 0x80, 0xFA}, {500, 0x00, 0x1C}, {666, 0x80, 0xB6}, {800, 0x00, 0x16}, {1000, 0x00, 0x14},
};

// Rows are found by comparing the rate, so their order does not matter and 40 can stand after
// 1000.
struct ReferenceRow {
    int baudRateK;
    uint32_t reference;
};

// The adapter's own table, followed by the rates the settings offer that it lacks, worked out for the
// same 36 MHz clock (ten or nine time quanta per bit).
constexpr ReferenceRow kReferenceTable[] = {
    {5, 0x1C01C1},   {10, 0x1C00E0},  {20, 0x1600B3},  {50, 0x1C002C},  {100, 0x160023},
    {125, 0x1C0011}, {250, 0x1C0008}, {500, 0x060007}, {800, 0x060004}, {1000, 0x060003},
    {40, 0x160059},  {80, 0x16002C},  {200, 0x160011}, {400, 0x160008}, {666, 0x060005},
};

struct AdapterRow {
    int adapter;
    int deviceType;
    const char* label;
};

constexpr AdapterRow kAdapters[] = {
    {kUsbCan1, 3, "USBCAN1"},
    {kUsbCan2, 4, "USBCAN2"},
    {kUsbCan2EU, 21, "USBCAN_2E_U"},
};

}  // namespace

int DeviceTypeFor(int adapter) {
    for (const AdapterRow& row : kAdapters) {
        if (row.adapter == adapter) return row.deviceType;
    }
    return 0;
}

int AdapterForDeviceType(int deviceType) {
    for (const AdapterRow& row : kAdapters) {
        if (row.deviceType == deviceType) return row.adapter;
    }
    // Unlike the other lookups, this one never reports an unknown value: type 7, for example,
    // gives kUsbCan2EU.
    return kUsbCan2EU;
}

std::string AdapterLabel(int adapter) {
    for (const AdapterRow& row : kAdapters) {
        if (row.adapter == adapter) return row.label;
    }
    return {};
}

int AdapterFromLabel(const std::string& label) {
    for (const AdapterRow& row : kAdapters) {
        // The match is exact, including case, so "usbcan1" gives 0.
        if (label == row.label) return row.adapter;
    }
    return 0;
}

TimingBytes TimingFor(int baudRateK) {
    for (const TimingRow& row : kTimingTable) {
        if (row.baudRateK == baudRateK) return {row.timing0, row.timing1};
    }
    // Only both bytes being zero marks a missing rate; timing0 alone is also 0x00 for 500, 800 and
    // 1000.
    return {};
}

uint32_t ReferenceFor(int baudRateK) {
    for (const ReferenceRow& row : kReferenceTable) {
        if (row.baudRateK == baudRateK) return row.reference;
    }
    return 0;
}

}  // namespace CanBitTiming
