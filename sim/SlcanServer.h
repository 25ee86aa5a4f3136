#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CanSlcanCodec.h"
#include "sim/CanDriveResponder.h"

// A serial-line CAN adapter (slcan) with a simulated drive behind it on its bus, served on a file
// descriptor (the master side of a pseudo-terminal). It takes the bit-rate commands "Sn" and "sXXYY",
// opens and closes its channel ("O", "L", "C"), acknowledges each frame it sends and passes the drive's
// answers back as frame lines. A drive set to a bit rate hears only an adapter at that rate.
class SlcanServer {
public:
    SlcanServer(int fd, SimulatedDrive& drive, uint32_t driveBitsPerSecond = 0);

    // Serves until Stop is called from another thread.
    void Serve();
    void Stop() { stopRequested = true; }
    int FramesAnswered() const { return answered.load(); }
    // The last kKeptCommands command lines other than frames, in arrival order (for logs and tests).
    static constexpr size_t kKeptCommands = 256;
    std::vector<std::string> Commands() const;

private:
    void HandleLine(const std::string& line);
    void Reply(const std::string& text);

    int fd;
    SimulatedDrive& drive;
    CanDriveResponder responder;
    uint32_t driveBitsPerSecond;
    uint32_t adapterBitsPerSecond = 0;
    bool channelOpen = false;
    CanSlcanLineSplitter splitter;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> answered{0};
    mutable std::mutex commandsLock;
    std::vector<std::string> commands;
};
