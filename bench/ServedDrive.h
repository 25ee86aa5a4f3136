#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/PseudoTerminal.h"
#include "platform/SerialPortMap.h"
#include "sim/RegisterMapFactory.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedDrive.h"

// A simulated drive answering Modbus RTU at station 1 on a pseudo-terminal, served on its own thread from
// construction until destruction. Declared before the link that talks to it, it outlives that link.
class ServedDrive {
public:
    ServedDrive(std::unique_ptr<RegisterMap> registers, int baud, int turnaroundMs)
        : drive({kStation}, std::move(registers)),
          server(pty.MasterFd(), drive, LineOptions(baud, turnaroundMs)),
          serving([this] { server.Serve(); }) {}
    ~ServedDrive() {
        server.Stop();
        serving.join();
    }
    ServedDrive(const ServedDrive&) = delete;
    ServedDrive& operator=(const ServedDrive&) = delete;

    // The registers of a device database; a bench without them has nothing to measure, so it ends.
    static std::unique_ptr<RegisterMap> DatabaseRegisters(const std::string& database) {
        std::string error;
        std::unique_ptr<RegisterMap> registers = MakeRegisterMap(database, error);
        if (!registers) {
            std::fprintf(stderr, "cannot simulate %s: %s\n", database.c_str(), error.c_str());
            std::exit(1);
        }
        return registers;
    }

    // Makes serial port number port open this drive's line.
    void MapToPort(int port) const { SerialPortMap::Instance().SetPortPath(port, pty.SlavePath()); }
    const std::string& Path() const { return pty.SlavePath(); }
    int RequestsReceived() const { return server.RequestsReceived(); }
    std::thread& ServingThread() { return serving; }

    static constexpr int kStation = 1;

private:
    static SerialServer::Options LineOptions(int baud, int turnaroundMs) {
        SerialServer::Options options;
        options.line.baudRate = baud;
        options.turnaroundMs = turnaroundMs;
        return options;
    }

    PseudoTerminal pty;
    SimulatedDrive drive;
    SerialServer server;
    std::thread serving;
};
