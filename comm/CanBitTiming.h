#pragma once

#include <cstdint>
#include <string>

// The USB-CAN adapter models and the values their drivers take for a bit rate in kbit/s.
namespace CanBitTiming {

enum Adapter : int { kUsbCan1 = 1, kUsbCan2 = 2, kUsbCan2EU = 3 };

struct TimingBytes {
    uint8_t timing0 = 0;
    uint8_t timing1 = 0;
};

// Driver device type of an adapter model (3, 4 or 21); 0 for an unknown model.
int DeviceTypeFor(int adapter);
// The adapter model of a driver device type; a type not listed is taken as the USBCAN_2E_U.
int AdapterForDeviceType(int deviceType);
// "USBCAN1", "USBCAN2", "USBCAN_2E_U"; empty for an unknown model.
std::string AdapterLabel(int adapter);
// The model of a label; 0 when none has it.
int AdapterFromLabel(const std::string& label);

// The two bus-timing bytes for device types 3 and 4; 0x00 0x00 for a rate the table lacks.
TimingBytes TimingFor(int baudRateK);
// The bit-rate reference value for device type 21; 0 for a rate without one.
uint32_t ReferenceFor(int baudRateK);

}  // namespace CanBitTiming
