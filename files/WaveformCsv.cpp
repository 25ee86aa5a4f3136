/*
 * Turns four sample channels into CSV rows in memory, then hands the whole text to the atomic file
 * writer, whose result is returned.
 */
#include "files/WaveformCsv.h"

#include <algorithm>

#include "files/AtomicFile.h"

std::string WaveformCsvText(const WaveformChannels& channels) {
    std::size_t longest = 0;
    for (const auto& channel : channels) longest = std::max(longest, channel.size());
    std::string text = "sample,channel1,channel2,channel3,channel4\r\n";
    for (std::size_t sample = 0; sample < longest; ++sample) {
        text += std::to_string(sample);
        for (const auto& channel : channels) {
            text += ',';
            // The comma is already written, so columns stay aligned: with lengths 2, 1, 0, 0 and a
            // second value of 7, the last row is "1,7,,,".
            if (sample < channel.size()) text += std::to_string(static_cast<unsigned>(channel[sample]));
        }
        text += "\r\n";
    }
    return text;
}

bool WriteWaveformCsv(const std::string& path, const WaveformChannels& channels, std::string* error) {
    return WriteFileAtomically(path, WaveformCsvText(channels), error);
}
