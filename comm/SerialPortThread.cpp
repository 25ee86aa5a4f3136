#include "comm/SerialPortThread.h"

#include <array>

#include "platform/SerialDriver.h"
#include "protocol/ModbusRtu.h"

namespace {

// How a frame ParseReply judged is recorded; a valid frame is an answer (or refusal) only when it
// answers the request sent last.
TrafficVerdict VerdictOf(int result, const uint8_t* frame) {
    switch (result) {
        case ModbusRtu::kReplyReady:
            return (frame[1] & FunctionCode::kExceptionFlag) != 0 ? TrafficVerdict::Exception
                                                                  : TrafficVerdict::Answer;
        case ModbusRtu::kCrcMismatch:
            return TrafficVerdict::CrcError;
        case ModbusRtu::kImpossibleStation:
            return TrafficVerdict::WrongStation;
        case ModbusRtu::kFrameTooShort:
        case ModbusRtu::kFrameTooLong:
        case ModbusRtu::kBadByteCount:
            return TrafficVerdict::WrongLength;
        default:  // another request's answer, or a function no answer of ours has
            return TrafficVerdict::StrayDropped;
    }
}

}  // namespace

SerialPortThread::~SerialPortThread() {
    Finish();
}

void SerialPortThread::SetPort(int n) {
    if (n >= 1 && n <= 10) port = n;
}

int SerialPortThread::TransmitRequest(const MessageRecord& request) {
    std::array<uint8_t, ModbusRtu::kRequestLength> frame{};
    if (!ModbusRtu::BuildRequest(request, frame)) return ModbusRtu::kWriteTooWide;
    lastRequest = request;
    lastAddressHigh = request.addressHigh & 0xFF;
    lastAddressLow = request.addressLow & 0xFF;
    QSX_EvaluateReplyCount(request.function == FunctionCode::kReadRegisters
                               ? ModbusRtu::kReadReplyLengthHint
                               : ModbusRtu::kWriteReplyLengthHint);
    transferState = TransferState::Sending;
    RecordSent(frame.data(), frame.size());
    TxObj tx{frame.data(), static_cast<uint32_t>(frame.size())};
    QSX_Transmit(port, &tx, 1);  // a failed send shows as a missing answer
    transferState = TransferState::AwaitingReply;
    return ModbusRtu::kSent;
}

bool SerialPortThread::ReceiveFrame(uint8_t* buffer, uint32_t capacity, uint32_t& length) {
    RxObj rx{buffer, capacity};
    int frameLength = 0;
    if (QSX_Receive(port, &rx, &frameLength) != 1 || frameLength == 0) return false;
    length = rx.length;
    return true;
}

int SerialPortThread::ReceiveReply(MessageRecord& reply) {
    uint8_t buffer[64] = {};
    uint32_t length = 0;
    if (!ReceiveFrame(buffer, sizeof buffer, length)) return ModbusRtu::kNothingReceived;
    ++framesReceived;
    MessageRecord parsed{};
    int result = ModbusRtu::ParseReply(buffer, length, lastAddressHigh, lastAddressLow, parsed);
    if (result == ModbusRtu::kImpossibleStation) {
        ReportError(ModbusRtu::ReplyResultText(result), kLinkErrorCaption);
    } else if (result == ModbusRtu::kReplyReady) {
        if (ReplyAnswers(parsed, lastRequest)) {
            reply = parsed;
        } else {
            NoteWrongEcho(parsed);
            result = ModbusRtu::kAnswersAnotherRequest;
        }
    }
    RecordReceived(VerdictOf(result, buffer), buffer, length);
    return result;
}

void SerialPortThread::NoteWrongEcho(const MessageRecord& frame) {
    // The right echo may still follow, so the wrong one only counts when the request is given up.
    if (lastRequest.function != FunctionCode::kWriteRegister || frame.function != FunctionCode::kWriteRegister ||
        frame.station != lastRequest.station || frame.Address() != lastRequest.Address() ||
        frame.byteCount != 2) {
        return;
    }
    wrongEchoHeard = true;
    wrongEcho = frame.Value(0);
}

LinkThread::Receipt SerialPortThread::CollectReplies(ReplyBatch& replies, int& count) {
    // Frames that are not the answer are dropped; the answer may be right behind them.
    for (int frame = 0; frame < kFramesPerLook; ++frame) {
        const int result = ReceiveReply(replies[0]);
        if (result == ModbusRtu::kReplyReady) {
            count = 1;
            wrongEchoHeard = false;
            return Receipt::Answered;
        }
        if (result == ModbusRtu::kNothingReceived) break;
    }
    // A line that went away answers nothing any more: waiting out the timeout and the resends would
    // only hold up every request still queued.
    if (QSX_LineLost(port)) {
        replies[0] = MessageRecord::LinkLost();
        count = 1;
        wrongEchoHeard = false;
        return Receipt::Answered;
    }
    return Receipt::NotYet;
}

bool SerialPortThread::LateAnswerOnItsWay(int sends) {
    // A drive that stayed silent throughout is taken to be absent, not slow: waiting for its answers would
    // only slow down a scan of empty addresses.
    const bool late = framesReceived > 0 && framesReceived < sends;
    framesReceived = 0;
    return late;
}

bool SerialPortThread::DropArrivedFrames() {
    uint8_t buffer[64] = {};
    uint32_t length = 0;
    int dropped = 0;
    while (dropped < kFramesPerLook && ReceiveFrame(buffer, sizeof buffer, length)) {
        RecordReceived(TrafficVerdict::StrayDropped, buffer, length);
        ++dropped;
    }
    return dropped > 0;
}

void SerialPortThread::AbandonRequest() {
    if (wrongEchoHeard) {
        PostReply(MessageRecord::WrongEcho(lastRequest.station, lastAddressHigh, lastAddressLow, wrongEcho));
    } else {
        PostReply(MessageRecord::NoAnswer());
    }
    wrongEchoHeard = false;
}

bool SerialPortThread::AnswerPartlyReceived() {
    return QSX_FramePartlyReceived(port);
}

int SerialPortThread::AnswerDescriptor() {
    return QSX_ReceiveDescriptor(port);
}
