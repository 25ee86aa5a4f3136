#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The four recorded channels of a sampling run, raw 16-bit values in the order they were read.
using WaveformChannels = std::array<std::vector<uint16_t>, 4>;

// The samples as CSV text: the header "sample,channel1,channel2,channel3,channel4", then one line per
// sample number with the raw values as unsigned decimals (a channel shorter than the longest leaves
// its field empty); every line ends with CR LF.
std::string WaveformCsvText(const WaveformChannels& channels);

// Writes WaveformCsvText to path through a temporary file renamed over it.
[[nodiscard]] bool WriteWaveformCsv(const std::string& path, const WaveformChannels& channels,
                      std::string* error = nullptr);
