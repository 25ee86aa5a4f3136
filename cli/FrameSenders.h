#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Tells who sent each frame heard on a Modbus RTU line another master drives. The frame right after a
// request that has the same station and the shape of an answer to it is the drive's answer (a write's
// echo looks exactly like the write, so only its place tells them apart); otherwise an 8-byte read or
// write is the master's request, and a read answer or an exception whose request went unheard is still
// a drive's. Anything else (noise, other functions) is of unknown origin.
class FrameSenders {
public:
    enum class Sender { Master, Drive, Unknown };

    // The sender of the next frame heard, in the order heard.
    Sender Next(const uint8_t* frame, size_t length);

private:
    std::vector<uint8_t> openRequest;  // the request still waiting for its answer
};

const char* SenderWord(FrameSenders::Sender sender);
