#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/TrafficFrame.h"

class TrafficHistory;

// The texts of one traffic row, in column order.
struct TrafficRowCells {
    enum Column { kTime, kDelta, kDirection, kStation, kMeaning, kHex, kVerdict, kColumns };
    QString cells[kColumns];

    QStringList List() const;
};

// A frame's row: time in ms since startUs and the time since its request (three decimals; empty when
// the request is not known), → for a sent frame and ← for a received one, the station, the meaning,
// the hex bytes and the verdict in the words the skin gives (one per verdict, in enum order).
TrafficRowCells TrafficCells(const TrafficFrame& frame, int64_t startUs, const QStringList& verdictNames);

// The meaning of a frame: a request's for what was sent, an answer's for what came back, nothing for a
// no-answer, which has no bytes.
std::string TrafficMeaning(const TrafficFrame& frame);

// The background of a row: none (invalid colour) for requests and answers, a colour per kind of error.
QColor TrafficVerdictColor(TrafficVerdict verdict);

// A verdict as the CSV file names it ("request", "crc_error", ...).
const char* TrafficVerdictKey(TrafficVerdict verdict);

// The frames at the indices as CSV text: the header "sequence,time_ms,delta_ms,direction,station,
// function,verdict,meaning,hex", one line per frame, every line ending with CR LF, UTF-8. The direction
// is "sent" or "received"; the meaning is quoted.
std::string TrafficCsvText(const TrafficHistory& history, const std::vector<uint64_t>& indices);
