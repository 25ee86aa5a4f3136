#pragma once

#include <cstddef>
#include <string>

// Line settings of a serial port.
struct SerialLineSettings {
    int baudRate = 9600;
    char parity = 'N';  // 'N', 'E', 'O', 'M' (mark) or 'S' (space)
    int dataBits = 8;
    int stopBits = 1;  // number of stop bits, 1 or 2
};

// Opens a serial device (a pseudo-terminal included) in raw, non-blocking mode with the given line
// settings (6, 7 or 8 data bits; parity N, E, O, M or S; 1 or 2 stop bits). Returns the file
// descriptor, or -1 with error filled for a setting outside those or one the device does not keep.
int OpenSerialLine(const std::string& path, const SerialLineSettings& settings, std::string& error);

// Why a serial device could not be opened, for the user: the system's reason for errorNumber (an errno
// value) and, when access was refused, the group whose members may use the device.
std::string SerialOpenFailure(const std::string& path, int errorNumber);
// The group that grants access to a serial device: the group of its node when that is not root's,
// else "dialout", the group Debian gives serial ports.
std::string SerialAccessGroup(const std::string& path);

// Writes every byte to a non-blocking descriptor, waiting up to 100 ms at a time while its buffer is
// full. False when the descriptor fails or stays full.
bool WriteAll(int fd, const void* bytes, size_t length);

// The termios control flags for the character format (size, parity, stop bits); false, with error
// filled, for a setting no serial line has.
bool SerialLineFlags(const SerialLineSettings& settings, unsigned int& flags, std::string& error);
// Bits one character occupies on the wire: start, data, parity and stop bits.
int BitsPerCharacter(const SerialLineSettings& settings);
