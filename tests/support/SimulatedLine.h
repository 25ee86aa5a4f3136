#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PseudoTerminal.h"
#include "platform/SerialPortMap.h"
#include "sim/PlainRegisterMap.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedDrive.h"

// A simulated drive (stations 1 and 2) serving Modbus RTU on a pseudo-terminal that is mapped to a serial
// port number, with a log of the request frames it received.
class SimulatedLine {
public:
    using Clock = std::chrono::steady_clock;
    struct Frame {
        std::vector<uint8_t> bytes;
        Clock::time_point at;
    };
    // Runs after the drive has answered request number n (1-based): lets a test change the fault switches
    // for the requests that follow.
    using AfterRequest = std::function<void(int n, SimulatedDrive& drive)>;

    explicit SimulatedLine(int port, SimFaults faults = {}, AfterRequest afterRequest = {}, int baud = 115200)
        : drive({1, 2}, std::make_unique<PlainRegisterMap>(0, 30000)), afterRequest(std::move(afterRequest)) {
        drive.SetFaults(faults);
        SerialServer::Options options;
        options.line.baudRate = baud;
        server = std::make_unique<SerialServer>(pty.MasterFd(), drive, options);
        server->SetFrameObserver([this](const std::vector<uint8_t>& request, const std::vector<uint8_t>&) {
            std::lock_guard guard(lock);
            requests.push_back({request, Clock::now()});
            if (this->afterRequest) this->afterRequest(static_cast<int>(requests.size()), drive);
        });
        SerialPortMap::Instance().SetPortPath(port, pty.SlavePath());
        serving = std::thread([this] { server->Serve(); });
    }
    ~SimulatedLine() {
        server->Stop();
        serving.join();
    }

    std::vector<Frame> Requests() {
        std::lock_guard guard(lock);
        return requests;
    }

    SimulatedDrive drive;
    PseudoTerminal pty;

private:
    AfterRequest afterRequest;
    std::unique_ptr<SerialServer> server;
    std::thread serving;
    std::mutex lock;
    std::vector<Frame> requests;
};
