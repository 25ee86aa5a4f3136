#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/SerialLine.h"
#include "sim/SimulatedDrive.h"

// Command line of drivedesk-sim.
struct SimOptions {
    bool serial = false;
    bool slcan = false;  // an slcan adapter with the drive behind it on its CAN bus
    SerialLineSettings line;
    std::set<int> stations{1};
    int turnaroundMs = 2;
    SimFaults faults;
    bool verbose = false;
    int statsEverySeconds = 0;  // a counters line on standard output this often and at the end (0: none)
    int lowestValue = 0;        // limits of plain registers
    int highestValue = 0xFFFF;
    int faultCode = 0;     // a fault the drive starts with, shown in its alarm word
    std::string database;  // device database for the register map; empty: plain registers
    // Registers every drive holds at the start, past the write limits: (address, value).
    std::vector<std::pair<uint16_t, uint16_t>> presets;

    // Parses argv; false with error filled for anything it does not understand.
    bool Parse(int argc, char** argv, std::string& error);
    static const char* Usage();
};
