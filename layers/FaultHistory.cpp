/*
 * Turns repeated fault code readings into a bounded list of changes and renders that list as text.
 * Observe compares a reading with the station's last code, words a change through FaultWording and
 * drops the oldest entries beyond the capacity. One mutex covers the list, the last codes and the
 * counters; readers get copies, so the export text is built without holding it.
 */
#include "layers/FaultHistory.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string FaultWording::TextOf(uint16_t code) const {
    if (code == 0) return cleared;
    if (const auto found = texts.find(code); found != texts.end()) return found->second;
    std::string text = unknown;
    const std::string number = std::to_string(code);
    // Only the first "%1" is replaced: "Fault %1" with code 14 gives "Fault 14", and so does plain
    // "Fault".
    if (const std::size_t at = text.find("%1"); at != std::string::npos) {
        text.replace(at, 2, number);
    } else {
        text += ' ' + number;
    }
    return text;
}

bool FaultHistory::Observe(int32_t station, uint16_t code, int64_t timeMs, const FaultWording& wording) {
    std::lock_guard guard(lock);
    const auto last = lastCodes.find(station);
    // Readings 0, 5, 5, 0 from a new station add two entries, one for 5 and one for its clearing.
    const bool changed = last != lastCodes.end() ? last->second != code : code != 0;
    lastCodes[station] = code;
    if (!changed) return false;
    // The text is fixed at this moment, so a later change of wording leaves recorded entries
    // alone.
    entries.push_back({nextSequence++, timeMs, station, code, wording.TextOf(code)});
    while (entries.size() > capacity) {
        entries.pop_front();
        ++dropped;
    }
    ++version;
    return true;
}

std::vector<FaultEntry> FaultHistory::Entries() const {
    std::lock_guard guard(lock);
    return {entries.begin(), entries.end()};
}

std::size_t FaultHistory::Size() const {
    std::lock_guard guard(lock);
    return entries.size();
}

uint64_t FaultHistory::Dropped() const {
    std::lock_guard guard(lock);
    return dropped;
}

uint64_t FaultHistory::Version() const {
    std::lock_guard guard(lock);
    return version;
}

void FaultHistory::Clear() {
    std::lock_guard guard(lock);
    entries.clear();
    dropped = 0;
    ++version;
}

int64_t WallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string FaultTimeText(int64_t timeMs) {
    // Division truncates toward zero, so negative times are shifted to round down: -1 becomes
    // second -1 with 999 milliseconds, not second 0 with -1.
    const auto seconds = static_cast<std::time_t>(timeMs >= 0 ? timeMs / 1000 : (timeMs - 999) / 1000);
    const auto millis = static_cast<int>(timeMs - static_cast<int64_t>(seconds) * 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return text;
}

std::string FaultCsvText(const std::vector<FaultEntry>& entries) {
    std::string text = "time,station,code,text\r\n";
    for (const FaultEntry& entry : entries) {
        std::string quoted = "\"";
        for (char c : entry.text) {
            // A quote inside a quoted CSV field is doubled, otherwise it would end the field
            // early.
            if (c == '"') quoted += '"';
            quoted += c;
        }
        text += FaultTimeText(entry.timeMs) + ',' + std::to_string(entry.station) + ',' +
                std::to_string(entry.code) + ',' + quoted + "\"\r\n";
    }
    return text;
}
