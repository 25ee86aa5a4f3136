#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/SerialAdapterNames.h"

// One port of the list the user picks from: its number, its device and, where the system knows it,
// the name of the adapter behind it.
struct SerialPortEntry {
    int port = 0;
    std::string path;
    std::string adapterName;  // empty when the system does not know it

    // "COM1  /dev/ttyUSB0  FTDI FT232R USB UART"; "COM1  /dev/ttyS0" without an adapter name. It
    // starts with "COMn", so the port number is read back from the text as from a bare "COMn".
    std::string ListText() const;
};

// Serial ports are numbered 1 to 10 (COM1 to COM10). On this platform the devices found on the machine
// are numbered in sorted order when first listed, and keep their number while the program runs; a new
// device later takes the lowest free number. A port named by its path is numbered without looking for
// devices. DRIVEDESK_COM<n>=<path> in the environment, or
// SetPortPath, maps a number to any device, a pseudo-terminal included.
class SerialPortMap {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 10;

    static SerialPortMap& Instance();

    // Device path of port n, or empty when the number maps to nothing.
    std::string PortPath(int port);
    void SetPortPath(int port, const std::string& path);
    // Number of the port that maps to path; maps it to the lowest free number when none does yet.
    // 0 when every number is taken.
    int PortForPath(const std::string& path);
    // "COMn (path)" for every mapped port, in port order, after looking for new devices.
    std::vector<std::string> Labels();
    // Every mapped port in port order, after looking for new devices, with the adapter names the links
    // in byIdFolder give.
    std::vector<SerialPortEntry> Entries(const std::filesystem::path& byIdFolder = kSerialByIdFolder);

    static std::string Label(int port, const std::string& path);

private:
    SerialPortMap() = default;
    void ReadEnvironmentLocked();
    // Reads the environment and gives every newly found device the lowest free number.
    void RefreshLocked();

    std::vector<std::string> paths = std::vector<std::string>(kLastPort + 1);
    bool environmentRead = false;
};

// Device names of the serial ports present on the machine, sorted.
std::vector<std::string> EnumerateSerialDevices();
