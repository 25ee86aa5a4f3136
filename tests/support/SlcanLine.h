#pragma once

#include <memory>
#include <set>
#include <thread>

#include "platform/PseudoTerminal.h"
#include "sim/PlainRegisterMap.h"
#include "sim/SimulatedDrive.h"
#include "sim/SlcanServer.h"

// A simulated slcan adapter with a drive (stations 1 and 2, values up to 30000) behind it, served on a
// pseudo-terminal from construction to destruction.
class SlcanLine {
public:
    explicit SlcanLine(uint32_t driveBitsPerSecond = 0)
        : drive({1, 2}, std::make_unique<PlainRegisterMap>(0, 30000)),
          server(pty.MasterFd(), drive, driveBitsPerSecond),
          serving([this] { server.Serve(); }) {}
    ~SlcanLine() {
        server.Stop();
        serving.join();
    }

    std::string Path() const { return pty.SlavePath(); }

    PseudoTerminal pty;
    SimulatedDrive drive;
    SlcanServer server;

private:
    std::thread serving;
};
