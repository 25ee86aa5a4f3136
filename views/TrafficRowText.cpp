#include "views/TrafficRowText.h"

#include <cstdio>

#include "protocol/FrameMeaning.h"
#include "views/TrafficHistory.h"

namespace {

// Three decimals keep the single microseconds: 1234567 gives 1234.567. The buffer has room for the
// longest int64_t result, a sign, 16 digits, the point and three decimals.
std::string Milliseconds(int64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1000.0);
    return text;
}

// A requestTimeUs of 0 stands for an unknown request. Sent frames get no delta even when the field
// is set.
bool HasDelta(const TrafficFrame& frame) {
    return frame.requestTimeUs != 0 && frame.direction == TrafficDirection::Received;
}

// A quote inside the text is doubled, so a CSV reader does not take it for the end of the field: a
// "b" becomes "a ""b""". Commas can then stay as they are.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

QStringList TrafficRowCells::List() const {
    QStringList list;
    for (const QString& cell : cells) list.append(cell);
    return list;
}

std::string TrafficMeaning(const TrafficFrame& frame) {
    if (frame.length == 0) return {};
    return frame.direction == TrafficDirection::Sent ? FrameMeaning::OfRequest(frame.bytes.data(), frame.length)
                                                     : FrameMeaning::OfAnswer(frame.bytes.data(), frame.length);
}

TrafficRowCells TrafficCells(const TrafficFrame& frame, int64_t startUs, const QStringList& verdictNames) {
    TrafficRowCells row;
    row.cells[TrafficRowCells::kTime] = QString::fromStdString(Milliseconds(frame.timeUs - startUs));
    if (HasDelta(frame)) {
        row.cells[TrafficRowCells::kDelta] = QString::fromStdString(Milliseconds(frame.timeUs - frame.requestTimeUs));
    }
    row.cells[TrafficRowCells::kDirection] =
        frame.direction == TrafficDirection::Sent ? QStringLiteral("→") : QStringLiteral("←");
    row.cells[TrafficRowCells::kStation] = QString::number(frame.station);
    row.cells[TrafficRowCells::kMeaning] = QString::fromStdString(TrafficMeaning(frame));
    row.cells[TrafficRowCells::kHex] = QString::fromStdString(FrameMeaning::Hex(frame.bytes.data(), frame.length));
    // The enum value is the position in verdictNames. When the skin gives too few words, or none,
    // the cell shows the key, such as crc_error, instead of reading past the list.
    const int verdict = static_cast<int>(frame.verdict);
    row.cells[TrafficRowCells::kVerdict] =
        verdict < verdictNames.size() ? verdictNames[verdict] : QString::fromLatin1(TrafficVerdictKey(frame.verdict));
    return row;
}

QColor TrafficVerdictColor(TrafficVerdict verdict) {
    switch (verdict) {
        case TrafficVerdict::Request:
        case TrafficVerdict::Answer:
            return {};
        case TrafficVerdict::Resend:
            return QColor(0xFF, 0xF4, 0xC2);  // amber: the line needed a second try
        case TrafficVerdict::Exception:
            return QColor(0xFF, 0xDD, 0xB0);  // orange: the drive refused
        case TrafficVerdict::CrcError:
            return QColor(0xFF, 0xC4, 0xC4);  // red: the bytes were damaged
        case TrafficVerdict::NoAnswer:
            return QColor(0xE8, 0xB4, 0xB4);
        case TrafficVerdict::WrongStation:
        case TrafficVerdict::WrongLength:
            return QColor(0xE6, 0xCC, 0xF2);  // violet: a frame that cannot be right
        case TrafficVerdict::StrayDropped:
            return QColor(0xD9, 0xDE, 0xE4);  // grey: nobody asked for it
        case TrafficVerdict::SecondAnswer:
        case TrafficVerdict::EarlyAnswer:
        case TrafficVerdict::WrongAnswer:
            return QColor(0xE6, 0xCC, 0xF2);  // violet: a frame that cannot be taken as the answer
        case TrafficVerdict::Discarded:
            return QColor(0xFF, 0xF4, 0xC2);  // amber: asked again
        case TrafficVerdict::Unreliable:
            return QColor(0xE8, 0xB4, 0xB4);
    }
    return {};
}

const char* TrafficVerdictKey(TrafficVerdict verdict) {
    switch (verdict) {
        case TrafficVerdict::Request: return "request";
        case TrafficVerdict::Resend: return "resend";
        case TrafficVerdict::Answer: return "answer";
        case TrafficVerdict::Exception: return "exception";
        case TrafficVerdict::CrcError: return "crc_error";
        case TrafficVerdict::WrongStation: return "wrong_station";
        case TrafficVerdict::WrongLength: return "wrong_length";
        case TrafficVerdict::StrayDropped: return "stray";
        case TrafficVerdict::NoAnswer: return "no_answer";
        case TrafficVerdict::SecondAnswer: return "second_answer";
        case TrafficVerdict::EarlyAnswer: return "early_answer";
        case TrafficVerdict::WrongAnswer: return "wrong_answer";
        case TrafficVerdict::Discarded: return "discarded";
        case TrafficVerdict::Unreliable: return "unreliable";
    }
    return "unknown";
}

std::string TrafficCsvText(const TrafficHistory& history, const std::vector<uint64_t>& indices) {
    std::string text = "sequence,time_ms,delta_ms,direction,station,function,verdict,meaning,hex\r\n";
    for (uint64_t index : indices) {
        // The indices may have been collected before further frames arrived. Without this check At
        // would wrap an overwritten index round and put a newer frame in its place; such indices
        // are left out of the file.
        if (index < history.FirstIndex() || index >= history.EndIndex()) continue;
        const TrafficFrame& frame = history.At(index);
        text += std::to_string(frame.sequence) + ',' + Milliseconds(frame.timeUs - history.StartUs()) + ',';
        // An unknown delta leaves its field empty but keeps both commas: the one before is already
        // written and the direction text brings the next, as in 17,3.250,,sent,
        if (HasDelta(frame)) text += Milliseconds(frame.timeUs - frame.requestTimeUs);
        text += frame.direction == TrafficDirection::Sent ? ",sent," : ",received,";
        text += std::to_string(frame.station) + ',' + std::to_string(frame.function) + ',';
        text += std::string(TrafficVerdictKey(frame.verdict)) + ',' + Quoted(TrafficMeaning(frame)) + ',';
        text += FrameMeaning::Hex(frame.bytes.data(), frame.length) + "\r\n";
    }
    return text;
}
