#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"
#include "platform/SerialPortMap.h"
#include "protocol/ModbusRtu.h"

// A peer on a pseudo-terminal mapped to a serial port number that answers each request frame with
// whatever its script says: frames, each sent after its own pause. It stands in for a drive, or for a
// bus where other stations talk too.
class ScriptedPeer {
public:
    struct Send {
        int afterMs;
        std::vector<uint8_t> bytes;
    };
    // Given the request number (1-based) and its frame, the frames to send back.
    using Script = std::function<std::vector<Send>(int n, const std::vector<uint8_t>& request)>;

    ScriptedPeer(int port, Script script) : script(std::move(script)) {
        SerialPortMap::Instance().SetPortPath(port, pty.SlavePath());
        serving = std::thread([this] { Serve(); });
    }
    // Reached by its path only (another process opens it).
    explicit ScriptedPeer(Script script) : script(std::move(script)) {
        serving = std::thread([this] { Serve(); });
    }
    ~ScriptedPeer() {
        stop = true;
        serving.join();
    }
    int Requests() const { return requests.load(); }
    // How many scripted frames have been written to the line so far.
    int FramesSent() const { return framesSent.load(); }
    const std::string& Path() const { return pty.SlavePath(); }

    // A frame body with its check word.
    static std::vector<uint8_t> Framed(std::vector<uint8_t> body) {
        ModbusRtu::AppendCrc(body);
        return body;
    }

private:
    void Serve() {
        std::vector<uint8_t> pending;
        while (!stop) {
            pollfd pfd{pty.MasterFd(), POLLIN, 0};
            if (poll(&pfd, 1, 10) <= 0 || !(pfd.revents & POLLIN)) continue;
            uint8_t chunk[256];
            const ssize_t n = read(pty.MasterFd(), chunk, sizeof chunk);
            if (n <= 0) continue;
            pending.insert(pending.end(), chunk, chunk + n);
            while (pending.size() >= ModbusRtu::kRequestLength) {
                const std::vector<uint8_t> request(pending.begin(),
                                                   pending.begin() + ModbusRtu::kRequestLength);
                pending.erase(pending.begin(), pending.begin() + ModbusRtu::kRequestLength);
                for (const Send& send : script(++requests, request)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(send.afterMs));
                    WriteAll(pty.MasterFd(), send.bytes.data(), send.bytes.size());
                    ++framesSent;
                }
            }
        }
    }

    PseudoTerminal pty;
    Script script;
    std::atomic<bool> stop{false};
    std::atomic<int> requests{0};
    std::atomic<int> framesSent{0};
    std::thread serving;
};
