#pragma once

#include <cstdint>
#include <string>

#include "platform/CanBackendChoice.h"
#include "platform/CanFrame.h"

// The USB-CAN adapter driver the CAN link talks to. An adapter is named by its device type (3 USBCAN1,
// 4 USBCAN2, 21 USBCAN_2E_U), a device index and a channel; behind it runs one of the back-ends of
// CanBackendChoice. Types 3 and 4 take their bit rate from the two timing bytes of the init
// configuration; type 21 takes it from the reference value set before init. Every call returns 1 on
// success and 0 on failure, except Transmit and Receive which return a frame count.
//
// Closing a device wakes a thread blocked in Receive on it at once, and every later call on it fails
// at once, so a link thread never outlives its device by more than one cycle.

constexpr uint32_t kCanDeviceUsbCan1 = 3;
constexpr uint32_t kCanDeviceUsbCan2 = 4;
constexpr uint32_t kCanDeviceUsbCan2EU = 21;

// Takes effect at the next VCI_OpenDevice. Until set, the choice comes from the DRIVEDESK_CAN
// environment variable, or else is SocketCAN on can0.
void SetCanBackendChoice(const CanBackendChoice& choice);
CanBackendChoice CurrentCanBackendChoice();
// What the last open or init said beyond success: the reason of a failure, or which bit rate the bus
// really runs at when that differs from the wish. Empty when there is nothing to say.
std::string CanDriverMessage();

uint32_t VCI_OpenDevice(uint32_t deviceType, uint32_t deviceIndex, uint32_t reserved);
uint32_t VCI_CloseDevice(uint32_t deviceType, uint32_t deviceIndex);
// refType 0: data points to the 32-bit bit-rate reference value (type 21 only).
uint32_t VCI_SetReference(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, uint32_t refType,
                          void* data);
uint32_t VCI_InitCAN(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex,
                     const CanInitConfig* config);
uint32_t VCI_StartCAN(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex);
uint32_t VCI_Transmit(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, const CanFrame* frames,
                      uint32_t length);
// Waits up to waitMs for frames; returns how many of at most length were stored.
uint32_t VCI_Receive(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, CanFrame* frames,
                     uint32_t length, int waitMs);
uint32_t VCI_ReadErrInfo(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, CanErrorInfo* info);
