#pragma once

#include <cstdint>

#include "comm/LinkThread.h"

// The RS-485 link: serves one request at a time as a Modbus RTU exchange, resending after the timeout and
// posting exactly one reply record per request sent: the answer, or after the last resend a wrong-echo
// record (a write echoed only with another value) or a no-answer record; a link-lost record at once
// when the line has gone away. A read answer carries no register, so an answer that came twice, late or
// from elsewhere would pass for the next read's: the link holds its answers and takes a value only from
// a clean exchange (see LinkThread). Every frame of an exchange other than its one fitting answer spoils
// it: a second answer, a frame of another station, bytes with a wrong check word or length, a frame that
// began before the request went out, or a well-formed answer that does not fit (which ends as a
// wrong-answer record when nothing else came). An echo of the write with another value only counts
// when the request is given up, as before.
class SerialPortThread : public LinkThread {
public:
    using LinkThread::LinkThread;
    ~SerialPortThread() override;

    void SetPort(int port);  // 1 to 10; other values leave the port unchanged
    int GetPort() const { return port; }

    // Builds and sends the frame of request; 1 sent, 7 a write with more than two value bytes.
    int TransmitRequest(const MessageRecord& request);
    // 1 with reply filled when a frame answers the request sent last, or the reason no answer is there
    // yet (12 for a valid frame that answers another station, function, register or value).
    int ReceiveReply(MessageRecord& reply);

protected:
    int SendRequest(const MessageRecord& request) override { return TransmitRequest(request); }
    Receipt CollectReplies(ReplyBatch& replies, int& count) override;
    void AbandonRequest() override;
    int AnswerDescriptor() override;
    bool AnswerPartlyReceived() override;
    bool SendsWithoutWaiting() const override { return true; }
    bool LateAnswerOnItsWay(int sends) override;
    bool DropArrivedFrames() override;
    bool HoldsAnswers() const override { return true; }
    LineAnomaly TakeArrivals() override;
    std::chrono::microseconds FrameGap() const override;
    std::chrono::microseconds AnswerWireTime(const MessageRecord& answer) const override;

private:
    static constexpr int kFramesPerLook = 8;

    // Reads one complete frame from the driver into buffer; false when none is complete yet.
    bool ReceiveFrame(uint8_t* buffer, uint32_t capacity, uint32_t& length);
    // Remembers an echo of the write sent last that carries another value; false for any other frame.
    bool NoteWrongEcho(const MessageRecord& frame);
    // What one received frame is to the request sent last.
    struct Judgement {
        TrafficVerdict verdict = TrafficVerdict::StrayDropped;
        bool answers = false;    // fits the request
        bool wrongEcho = false;  // the write's echo with another value
        AnswerMisfit misfit = AnswerMisfit::None;
        LineAnomaly anomaly = LineAnomaly::None;
        int station = -1;  // the asked station when the frame names it
    };
    Judgement Judge(const uint8_t* frame, uint32_t length, MessageRecord& parsed);

    int port = 0;
    int framesReceived = 0;  // in the current exchange, whatever they held
    MessageRecord lastRequest{};
    uint32_t lastAddressHigh = 0;
    uint32_t lastAddressLow = 0;
    bool wrongEchoHeard = false;  // during the exchange under way
    uint16_t wrongEcho = 0;
};
