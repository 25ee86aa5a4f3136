#pragma once

#include <cstdint>
#include <string>

// How a simulated drive moves: run-control commands start, reverse, jog and stop it, the output ramps
// towards the setpoint, and a fault stops it until it is reset. Commands and status bits are recognised
// by the words a device database names them with ("Forward run", "Fault reset", "Running", ...).
class DriveMotion {
public:
    enum class Command { RunForward, RunReverse, JogForward, JogReverse, Stop, Reset, Unknown };
    enum class Status {
        Running,
        Reverse,
        Ready,
        Fault,
        Jogging,
        AtSetpoint,
        Accelerating,
        Decelerating,
        ZeroSpeed,
        Never
    };

    static Command ClassifyCommand(const std::string& name);
    static Status ClassifyStatus(const std::string& text);

    void Apply(Command command);
    void RaiseFault(uint16_t code);
    // Moves the output towards its target; time is seconds since the drive started.
    void Advance(double seconds);

    bool Is(Status status) const;
    uint16_t FaultCode() const { return faultCode; }
    // Output as a share of the setpoint, 0 to 1 (jogging runs at a tenth).
    double OutputShare() const { return output; }
    double Seconds() const { return now; }

private:
    double Target() const;

    bool running = false;
    bool reverse = false;
    bool jogging = false;
    uint16_t faultCode = 0;
    double output = 0;
    double previousOutput = 0;
    double now = 0;
};
