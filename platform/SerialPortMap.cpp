/*
 * Keeps the program's single table from COM numbers to device paths, in which an empty string
 * marks a free number. The environment fills it first; after that explicit mappings and device
 * scans add to it, and a scan only fills free numbers. The table is read and changed under
 * mapLock, and the methods ending in Locked expect the caller to hold it, because a std::mutex
 * cannot be taken twice by one thread.
 */
#include "platform/SerialPortMap.h"

#include <libserialport.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex mapLock;
}

std::vector<std::string> EnumerateSerialDevices() {
    std::vector<std::string> names;
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) == SP_OK) {
        // The list ends with a null pointer, and the names are copied because freeing the list
        // frees them as well.
        for (int i = 0; ports[i] != nullptr; ++i) names.emplace_back(sp_get_port_name(ports[i]));
        sp_free_port_list(ports);
    }
    // Numbers are given out in this order, which is by text: "/dev/ttyUSB10" comes before
    // "/dev/ttyUSB2".
    std::sort(names.begin(), names.end());
    return names;
}

SerialPortMap& SerialPortMap::Instance() {
    static SerialPortMap map;
    return map;
}

// Must run before anything else fills the table, since it overwrites entries without looking. The
// flag keeps later calls from undoing a SetPortPath.
void SerialPortMap::ReadEnvironmentLocked() {
    if (environmentRead) return;
    environmentRead = true;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        const std::string var = "DRIVEDESK_COM" + std::to_string(n);
        if (const char* value = std::getenv(var.c_str()); value != nullptr && *value != '\0') {
            paths[n] = value;
        }
    }
}

void SerialPortMap::RefreshLocked() {
    ReadEnvironmentLocked();
    for (const std::string& device : EnumerateSerialDevices()) {
        if (std::find(paths.begin(), paths.end(), device) != paths.end()) continue;
        for (int n = kFirstPort; n <= kLastPort; ++n) {
            // When all ten numbers are taken the loop ends without a match and the device stays
            // unlisted.
            if (paths[n].empty()) {
                paths[n] = device;
                break;
            }
        }
    }
}

std::string SerialPortMap::PortPath(int port) {
    // Slot 0 exists only so that a port number indexes the table directly; 0 and 11 are both
    // turned away here.
    if (port < kFirstPort || port > kLastPort) return {};
    std::lock_guard guard(mapLock);
    ReadEnvironmentLocked();
    // Looking for devices is slow; a number already mapped needs none.
    if (paths[port].empty()) RefreshLocked();
    return paths[port];
}

void SerialPortMap::SetPortPath(int port, const std::string& path) {
    if (port < kFirstPort || port > kLastPort) return;
    std::lock_guard guard(mapLock);
    ReadEnvironmentLocked();
    for (std::string& p : paths) {
        // A path keeps one number at most: moving the path of COM3 to COM5 leaves COM3 free for
        // the next device found.
        if (p == path) p.clear();
    }
    paths[port] = path;
}

int SerialPortMap::PortForPath(const std::string& path) {
    std::lock_guard guard(mapLock);
    ReadEnvironmentLocked();
    // A port given by its path needs no look for devices: it takes a number of its own, and the devices
    // found later take the numbers left free.
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        // The whole table is searched before a free number is given out; otherwise a path already
        // at COM4 would get a second number when COM2 is free.
        if (paths[n] == path) return n;
    }
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        if (paths[n].empty()) {
            paths[n] = path;
            return n;
        }
    }
    return 0;
}

std::vector<std::string> SerialPortMap::Labels() {
    std::lock_guard guard(mapLock);
    RefreshLocked();
    std::vector<std::string> labels;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        if (!paths[n].empty()) labels.push_back(Label(n, paths[n]));
    }
    return labels;
}

std::vector<SerialPortEntry> SerialPortMap::Entries(const std::filesystem::path& byIdFolder) {
    std::vector<SerialPortEntry> entries;
    {
        std::lock_guard guard(mapLock);
        RefreshLocked();
        for (int n = kFirstPort; n <= kLastPort; ++n) {
            if (!paths[n].empty()) entries.push_back({n, paths[n], {}});
        }
    }
    // Read outside the lock: the folder is the file system's, not the map's.
    const std::map<std::string, std::string> names = ReadSerialAdapterNames(byIdFolder);
    for (SerialPortEntry& entry : entries) {
        // The names are keyed by resolved path, so the entry's path is resolved too; a port mapped
        // through a link then still finds its adapter.
        if (auto found = names.find(ResolvedDevicePath(entry.path)); found != names.end()) {
            entry.adapterName = found->second;
        }
    }
    return entries;
}

std::string SerialPortEntry::ListText() const {
    std::string text = "COM" + std::to_string(port) + "  " + path;
    if (!adapterName.empty()) text += "  " + adapterName;
    return text;
}

std::string SerialPortMap::Label(int port, const std::string& path) {
    return "COM" + std::to_string(port) + " (" + path + ")";
}
