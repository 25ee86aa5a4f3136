#include "views/TrafficHistory.h"

void TrafficHistory::Append(const TrafficFrame& frame) {
    if (end == 0) startUs = frame.timeUs;
    // The ring grows to its capacity once and is overwritten in place from then on.
    if (slots.size() < capacity) {
        slots.push_back(frame);
    } else {
        slots[static_cast<std::size_t>(end % capacity)] = frame;
    }
    ++end;
}

void TrafficHistory::Clear() {
    slots.clear();
    end = 0;
    startUs = 0;
}
