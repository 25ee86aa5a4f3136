#pragma once

#include <memory>
#include <set>
#include <thread>

#include "platform/PseudoTerminal.h"
#include "platform/SerialPortMap.h"
#include "sim/PlainRegisterMap.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedDrive.h"

// Simulated drives at the stations given, serving Modbus RTU at 115200 baud on a pseudo-terminal mapped to
// a serial port number (values 0 to 30000 in every register).
class SimulatedStations {
public:
    SimulatedStations(int port, std::set<int> stations)
        : drive(std::move(stations), std::make_unique<PlainRegisterMap>(0, 30000)) {
        SerialServer::Options options;
        options.line.baudRate = 115200;
        server = std::make_unique<SerialServer>(pty.MasterFd(), drive, options);
        SerialPortMap::Instance().SetPortPath(port, pty.SlavePath());
        serving = std::thread([this] { server->Serve(); });
    }
    ~SimulatedStations() {
        server->Stop();
        serving.join();
    }

private:
    SimulatedDrive drive;
    PseudoTerminal pty;
    std::unique_ptr<SerialServer> server;
    std::thread serving;
};
