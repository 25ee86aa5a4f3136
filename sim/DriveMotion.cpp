/*
 * Models the drive's run state and output over time. Command and status names are reduced to enum
 * values by their words; Apply and RaiseFault change the run flags and the fault code, and Target
 * derives from the flags where the output should go. The output itself moves only in Advance, so a
 * stop or fault sets a new target and the ramp follows with time.
 */
#include "sim/DriveMotion.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {
// The lower-case words of a name, so that "off" is found in "Servo off" but not in "Brew coffee".
std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise not be stored.
    for (char c : text + ' ') {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}
bool Has(const std::set<std::string>& words, const char* word) {
    return words.count(word) != 0;
}
bool HasPrefix(const std::set<std::string>& words, const std::string& prefix) {
    for (const std::string& w : words) {
        if (w.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// From standstill to full output takes 2 seconds.
constexpr double kRampPerSecond = 0.5;  // share of the setpoint gained or lost per second
}  // namespace

DriveMotion::Command DriveMotion::ClassifyCommand(const std::string& name) {
    // The order decides names with several words: "Fault reset" is a reset, "Reverse jog" a jog,
    // and "Reverse run" must meet the reverse test before the run test.
    const auto n = Words(name);
    if (Has(n, "reset")) return Command::Reset;
    if (Has(n, "jog")) return Has(n, "reverse") ? Command::JogReverse : Command::JogForward;
    if (Has(n, "stop") || Has(n, "off")) return Command::Stop;
    if (Has(n, "reverse")) return Command::RunReverse;
    if (Has(n, "run") || Has(n, "on") || Has(n, "start")) return Command::RunForward;
    return Command::Unknown;
}

DriveMotion::Status DriveMotion::ClassifyStatus(const std::string& text) {
    const auto t = Words(text);
    // Here too the first match wins: "Reverse running" must give Reverse, not Running.
    if (Has(t, "fault") || Has(t, "alarm")) return Status::Fault;
    if (Has(t, "reverse")) return Status::Reverse;
    if (HasPrefix(t, "jog")) return Status::Jogging;
    if (Has(t, "reached") || Has(t, "complete")) return Status::AtSetpoint;
    if (HasPrefix(t, "accelerat")) return Status::Accelerating;
    if (HasPrefix(t, "decelerat")) return Status::Decelerating;
    if (Has(t, "zero") && Has(t, "speed")) return Status::ZeroSpeed;
    if (Has(t, "ready")) return Status::Ready;
    if (Has(t, "running") || (Has(t, "servo") && Has(t, "on"))) return Status::Running;
    return Status::Never;
}

void DriveMotion::Apply(Command command) {
    switch (command) {
        case Command::RunForward:
        case Command::RunReverse:
        case Command::JogForward:
        case Command::JogReverse:
            if (faultCode != 0) return;  // a faulted drive ignores run commands until reset
            running = true;
            reverse = command == Command::RunReverse || command == Command::JogReverse;
            jogging = command == Command::JogForward || command == Command::JogReverse;
            break;
        case Command::Stop:
            running = false;
            jogging = false;
            break;
        case Command::Reset:
            // Clears the fault without restarting: RaiseFault has cleared running, so a new run
            // command is needed.
            faultCode = 0;
            break;
        case Command::Unknown:
            break;
    }
}

void DriveMotion::RaiseFault(uint16_t code) {
    faultCode = code;
    running = false;
    jogging = false;
}

double DriveMotion::Target() const {
    if (!running) return 0;
    return jogging ? 0.1 : 1.0;
}

void DriveMotion::Advance(double seconds) {
    // seconds is absolute time, so the step comes from the difference to now: 0.4 seconds more
    // give 0.2 of output. A time that goes back gives a step of 0.
    const double step = std::max(0.0, seconds - now) * kRampPerSecond;
    now = std::max(now, seconds);
    previousOutput = output;
    const double target = Target();
    // Limiting by the target makes the output land on it exactly, which the equality tests in Is
    // rely on: 0.9 with a step of 0.2 ends at 1.0, not 1.1.
    output = output < target ? std::min(target, output + step) : std::max(target, output - step);
}

bool DriveMotion::Is(Status status) const {
    switch (status) {
        case Status::Running:
            return running;
        case Status::Reverse:
            return running && reverse;
        case Status::Ready:
            return faultCode == 0;
        case Status::Fault:
            return faultCode != 0;
        case Status::Jogging:
            return running && jogging;
        case Status::AtSetpoint:
            return running && output == Target();
        case Status::Accelerating:
            return output < Target();
        case Status::Decelerating:
            // A change from full run to jog puts the target at 0.1, below output 1.0, so it counts
            // as decelerating.
            return output > Target();
        case Status::ZeroSpeed:
            return output == 0;
        case Status::Never:
            return false;
    }
    return false;
}
