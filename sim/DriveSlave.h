#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/SimulatedDrive.h"

// What a drive answers to one request body (station, function, address, count or value), whatever link
// carried it: read holding registers (1 to maxReadRegisters) and write one register; exception 1 for
// another function or a body of the wrong length, 2 for an unknown register, 3 for a value outside its
// limits or a bad register count. A request for another station, the silence switch, and a read of a
// written station among the unconfirmed-writes switch's, get no answer;
// the station-248 switch names station 248 in the answer, the answer-as switch the station it gives.
// Stations of the no-block-reads switch stay silent on a read of more than one register; those of the
// short-block-answers switch answer such a read with its first register only. The serial, CAN and USB front ends share it and
// add their own framing (and their own way of corrupting an answer).
class DriveSlave {
public:
    DriveSlave(SimulatedDrive& drive, int maxReadRegisters)
        : drive(drive), maxReadRegisters(maxReadRegisters) {}

    // The answer body without its check word, or empty when the drive stays silent.
    std::vector<uint8_t> Answer(const uint8_t* body, size_t length);
    // Counts the answer to a request for the station, so that a fault can hit every Nth one. True when this
    // answer is to be corrupted.
    bool NextAnswerCorrupted(int station) { return drive.NextAnswerCorrupted(station); }

private:
    std::vector<uint8_t> ReadAnswer(uint8_t station, uint16_t address, int count);
    std::vector<uint8_t> WriteAnswer(uint8_t station, uint16_t address, uint16_t value);

    SimulatedDrive& drive;
    const int maxReadRegisters;
};
