#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

// udev names each USB serial adapter by a link in this folder, e.g.
// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" -> "../../ttyUSB0".
inline const std::filesystem::path kSerialByIdFolder = "/dev/serial/by-id";

// The readable part of a by-id link name: without the bus prefix ("usb-"), the interface and port
// suffixes ("-if00", "-port0") and the adapter's serial number, with '_' as spaces:
// "FTDI FT232R USB UART". Empty when nothing readable is left.
std::string AdapterNameOfLink(std::string_view linkName);

// The adapter name of every device a link in byIdFolder points to, keyed by the device's resolved
// path ("/dev/ttyUSB0"). When several links point to one device the first in name order names it. A
// missing or unreadable folder gives no names (a machine without USB adapters has none).
std::map<std::string, std::string> ReadSerialAdapterNames(const std::filesystem::path& byIdFolder = kSerialByIdFolder);

// The path a device is known by in ReadSerialAdapterNames: links and "." or ".." resolved as far as
// they exist.
std::string ResolvedDevicePath(const std::filesystem::path& path);
