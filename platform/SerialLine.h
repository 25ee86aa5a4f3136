#pragma once

#include <cstddef>
#include <string>

// Line settings of a serial port.
struct SerialLineSettings {
    int baudRate = 9600;
    char parity = 'N';  // 'N', 'E' or 'O'
    int dataBits = 8;
    int stopBits = 1;  // number of stop bits, 1 or 2
};

// Opens a serial device (a pseudo-terminal included) in raw, non-blocking mode with the given line
// settings. Returns the file descriptor or -1 with error filled.
int OpenSerialLine(const std::string& path, const SerialLineSettings& settings, std::string& error);

// Writes every byte to a non-blocking descriptor, waiting up to 100 ms at a time while its buffer is
// full. False when the descriptor fails or stays full.
bool WriteAll(int fd, const void* bytes, size_t length);

// Bits one character occupies on the wire: start, data, parity and stop bits.
int BitsPerCharacter(const SerialLineSettings& settings);
