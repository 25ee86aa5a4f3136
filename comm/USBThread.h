#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "comm/LinkThread.h"
#include "protocol/UsbFrame.h"

class UsbDeviceHandle;

// The direct USB link: each request travels as one 64-byte bulk transfer in the drive's USB frame; the
// answer comes back the same way. A missing or invalid answer ends the exchange after the read's own timeout
// without a record; only a read reply with an odd byte count waits on for the communication timeout
// and resends.
class USBThread : public LinkThread {
public:
    static constexpr int kFrameSize = UsbFrame::kSize;
    static constexpr int kMaxFrames = 5;
    static constexpr uint8_t kEndpointOut = 0x02;
    static constexpr uint8_t kEndpointIn = 0x81;
    static constexpr int kWriteTimeoutMs = 500;
    static constexpr int kReadTimeoutMs = 5000;

    enum Result : int {
        kOk = 1,
        kTooManyFrames = 8,
        kOddByteCount = 9,
        kLinkNotOpen = 10,
    };
    // What a result means.
    static const char* ResultText(int result);

    // linkOpen is the UsbLink's open flag and handle its device, both shared with the link.
    USBThread(std::shared_ptr<RecordQueue> replyQueue, ThreadReporter* reporter, LinkErrorSink errorSink,
              OpenFlag linkOpen, std::shared_ptr<UsbDeviceHandle> handle);
    ~USBThread() override;

    int TransmitRequest(const MessageRecord& request);
    int ReceiveReplies(MessageRecord* records, int maxFrames, int& count);
    // One bulk transfer, bytes moved or a negative error; it ends early when the device closes.
    static int BulkTransfer(UsbDeviceHandle* handle, uint8_t endpoint, uint8_t* buffer, int size,
                            int timeoutMs);

protected:
    int SendRequest(const MessageRecord& request) override { return TransmitRequest(request); }
    Receipt CollectReplies(ReplyBatch& replies, int& count) override;
    TrafficLink Kind() const override { return TrafficLink::Usb; }

private:
    bool LinkOpen() const { return linkOpen->load(); }

    const OpenFlag linkOpen;
    const std::shared_ptr<UsbDeviceHandle> handle;
    MessageRecord lastRequest{};  // as the drive sees it: a read asks for one register
    uint32_t lastAddressHigh = 0;
    uint32_t lastAddressLow = 0;
};
