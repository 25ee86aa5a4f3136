#pragma once

#include <cstdint>

// The holding registers of one simulated drive.
class RegisterMap {
public:
    enum class Access {
        Ok,
        UnknownRegister,  // answered with exception 2
        OutOfLimits,      // answered with exception 3
    };

    virtual ~RegisterMap() = default;
    virtual Access Read(uint16_t address, uint16_t& value) = 0;
    virtual Access Write(uint16_t address, uint16_t value) = 0;
    // Lets values that move over time (monitored values) advance; called before each answer.
    virtual void Advance(double secondsSinceStart) {}
    // Stops the drive with a fault code shown in its alarm word, where it has one.
    virtual void RaiseFault(uint16_t code) {}
    // Sets a holding register the way the drive's own keypad might, past the limits a write keeps to
    // (a value outside a function code's select list, for instance).
    virtual Access Preset(uint16_t address, uint16_t value) { return Write(address, value); }
};
