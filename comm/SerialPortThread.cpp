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
    if (!IsResend()) {
        framesReceived = 0;
        wrongEchoHeard = false;
    }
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

bool SerialPortThread::NoteWrongEcho(const MessageRecord& frame) {
    // The right echo may still follow, so the wrong one only counts when the request is given up.
    if (lastRequest.function != FunctionCode::kWriteRegister || frame.function != FunctionCode::kWriteRegister ||
        frame.station != lastRequest.station || frame.Address() != lastRequest.Address() ||
        frame.byteCount != 2) {
        return false;
    }
    wrongEchoHeard = true;
    wrongEcho = frame.Value(0);
    return true;
}

SerialPortThread::Judgement SerialPortThread::Judge(const uint8_t* frame, uint32_t length, MessageRecord& parsed) {
    Judgement judgement;
    const int result = ModbusRtu::ParseReply(frame, length, lastAddressHigh, lastAddressLow, parsed);
    judgement.verdict = VerdictOf(result, frame);
    const bool ofAsked = length > 0 && frame[0] == lastRequest.station;
    if (result == ModbusRtu::kUnknownFunction) {
        // The check word is right: a frame of the asked station is a misfit, any other one is stray.
        if (ofAsked) {
            judgement.misfit = AnswerMisfit::OtherFunction;
            judgement.verdict = TrafficVerdict::WrongAnswer;
            judgement.station = static_cast<int>(lastRequest.station);
        } else {
            judgement.anomaly = LineAnomaly::StrayFrame;
        }
        return judgement;
    }
    if (result != ModbusRtu::kReplyReady) {
        judgement.anomaly = LineAnomaly::SpoiledFrame;
        return judgement;
    }
    if (ofAsked) judgement.station = static_cast<int>(lastRequest.station);
    if (ReplyAnswers(parsed, lastRequest)) {
        judgement.answers = true;
        return judgement;
    }
    if (NoteWrongEcho(parsed)) {
        judgement.wrongEcho = true;
        return judgement;
    }
    judgement.misfit = MisfitOf(parsed, lastRequest);
    if (judgement.misfit != AnswerMisfit::OtherStation) judgement.verdict = TrafficVerdict::WrongAnswer;
    return judgement;
}

LinkThread::Receipt SerialPortThread::CollectReplies(ReplyBatch& replies, int& count) {
    // Every frame there is gets looked at: what comes beside the answer decides whether it can be taken.
    bool answered = false;
    for (int look = 0; look < kFramesPerLook; ++look) {
        uint8_t buffer[64] = {};
        uint32_t length = 0;
        if (!ReceiveFrame(buffer, sizeof buffer, length)) break;
        ++framesReceived;
        MessageRecord parsed{};
        Judgement judgement = Judge(buffer, length, parsed);
        if (judgement.verdict == TrafficVerdict::WrongStation && !IsReasked() && !IsResend()) {
            ReportError(ModbusRtu::ReplyResultText(ModbusRtu::kImpossibleStation), kLinkErrorCaption);
        }
        if (judgement.verdict != TrafficVerdict::CrcError && QSX_LastFrameBeganBeforeSend(port)) {
            judgement = Judgement{TrafficVerdict::EarlyAnswer, false, false, AnswerMisfit::None,
                                  LineAnomaly::EarlyAnswer, judgement.station};
        }
        if (judgement.answers) {
            if (!answered) {
                replies[0] = parsed;
                answered = true;
            } else {
                judgement.verdict = TrafficVerdict::SecondAnswer;
                NoteAnomaly(LineAnomaly::SecondAnswer, judgement.station);
            }
        } else if (judgement.misfit != AnswerMisfit::None) {
            NoteMisfit(judgement.misfit, static_cast<int>(lastRequest.station));
            if (answered) NoteAnomaly(LineAnomaly::SecondAnswer, judgement.station);
        } else if (!judgement.wrongEcho) {
            NoteAnomaly(judgement.anomaly, judgement.station);
        }
        RecordReceived(judgement.verdict, buffer, length);
    }
    if (answered) {
        count = 1;
        wrongEchoHeard = false;
        return Receipt::Answered;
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

LineAnomaly SerialPortThread::TakeArrivals() {
    // A frame judged here belongs to no exchange: the wrong echo of the one under way stays as it was.
    const bool echoHeard = wrongEchoHeard;
    const uint16_t echo = wrongEcho;
    LineAnomaly seen = LineAnomaly::None;
    for (int look = 0; look < kFramesPerLook; ++look) {
        uint8_t buffer[64] = {};
        uint32_t length = 0;
        if (!ReceiveFrame(buffer, sizeof buffer, length)) break;
        MessageRecord parsed{};
        const Judgement judgement = Judge(buffer, length, parsed);
        // Another frame of the asked station after its exchange ended is another answer to it.
        const bool ofAsked = judgement.station >= 0 &&
                             (judgement.answers || judgement.wrongEcho || judgement.misfit != AnswerMisfit::None);
        const LineAnomaly kind = ofAsked ? LineAnomaly::SecondAnswer
                                         : (judgement.anomaly != LineAnomaly::None ? judgement.anomaly
                                                                                   : LineAnomaly::StrayFrame);
        if (integrity) integrity->Add(kind, ofAsked ? judgement.station : -1);
        const bool wellFormed = judgement.verdict == TrafficVerdict::Answer ||
                                judgement.verdict == TrafficVerdict::Exception ||
                                judgement.verdict == TrafficVerdict::WrongAnswer;
        RecordReceived(ofAsked ? TrafficVerdict::SecondAnswer
                               : (wellFormed ? TrafficVerdict::StrayDropped : judgement.verdict),
                       buffer, length);
        seen = kind;
    }
    wrongEchoHeard = echoHeard;
    wrongEcho = echo;
    // Bytes of a frame still arriving: the line is not quiet yet.
    if (seen == LineAnomaly::None && QSX_ArrivedBytes(port) > 0) seen = LineAnomaly::LineNotQuiet;
    return seen;
}

std::chrono::microseconds SerialPortThread::AnswerWireTime(const MessageRecord& answer) const {
    // A read answer: station, function, byte count, the values and the check word; an echo is 8 bytes.
    const int bytes = answer.function == FunctionCode::kReadRegisters ? 5 + answer.byteCount : 8;
    return std::chrono::microseconds(static_cast<int64_t>(QSX_CharacterMs(port) * 1000.0 * bytes));
}

std::chrono::microseconds SerialPortThread::FrameGap() const {
    // The silence that ends a frame on the line, and a millisecond for the turn of the drive.
    const double characterMs = QSX_CharacterMs(port);
    return std::chrono::microseconds(static_cast<int64_t>(3500.0 * characterMs)) + std::chrono::milliseconds(1);
}

bool SerialPortThread::LateAnswerOnItsWay(int sends) {
    // A drive that stayed silent throughout is taken to be absent, not slow: waiting for its answers would
    // only slow down a scan of empty addresses.
    const bool late = framesReceived > 0 && framesReceived < sends;
    framesReceived = 0;
    return late;
}

bool SerialPortThread::DropArrivedFrames() {
    return TakeArrivals() != LineAnomaly::None;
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
