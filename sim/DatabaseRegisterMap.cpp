/*
 * Builds the simulated registers from the device tables and serves reads and writes on them. The
 * constructor sorts addresses into holdings, commands, state words and monitors; Read and Write
 * then look an address up in a fixed order, with the sampling recorder first. A command write
 * changes the motion, and state, alarm and monitored values are computed from that motion when
 * read, so Advance has to run beforehand for them to show the current time.
 */
#include "sim/DatabaseRegisterMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
bool Has(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// A value as the database compares it: signed when the limits reach below zero.
int32_t AsCompared(uint16_t value, int32_t minimum) {
    // With minimum -10 the raw value 0xFFFF compares as -1; with minimum 0 it compares as 65535.
    return minimum < 0 ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
}

uint16_t Clamp16(double value) {
    // Rounds first, then limits to 0..65535, so a negative result becomes 0 instead of wrapping
    // round.
    return static_cast<uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}
}  // namespace

DatabaseRegisterMap::DatabaseRegisterMap(const DeviceRegisterTable& table) {
    for (const auto& code : table.FunctionCodes()) {
        holdings[code.address] = {static_cast<uint16_t>(code.initialValue), code.minimum, code.maximum};
    }
    for (const auto& setting : table.Settings()) {
        // A row whose limits cross admits no value; it starts at its minimum and refuses every write.
        const int32_t start = setting.minimum > setting.maximum
                                  ? setting.minimum
                                  : std::clamp<int32_t>(0, setting.minimum, setting.maximum);
        // A setting at the address of a function code replaces that entry, as settings are stored
        // later.
        holdings[setting.address] = {static_cast<uint16_t>(start), setting.minimum, setting.maximum};
        const std::string name = Lower(setting.name);
        // The first matching setting becomes the setpoint and starts at half its maximum, for
        // example 10000 gives 5000; later matches keep their ordinary start value.
        if (setpointAddress < 0 && (Has(name, "frequency setpoint") || Has(name, "speed command"))) {
            setpointAddress = setting.address;
            holdings[setting.address].value = static_cast<uint16_t>(setting.maximum / 2);
        }
    }
    for (const auto& command : table.Commands()) commands[command.address].push_back(command);
    for (const auto& word : table.StateWords()) stateWords[word.address] = word.bits;
    for (const auto& monitor : table.MonitorValues()) monitors[monitor.address] = Lower(monitor.name);
    if (auto alarm = table.AlarmWordAddress()) {
        alarmAddress = *alarm;
        hasAlarm = true;
    }
}

void DatabaseRegisterMap::Advance(double secondsSinceStart) {
    motion.Advance(secondsSinceStart);
}

RegisterMap::Access DatabaseRegisterMap::Read(uint16_t address, uint16_t& value) {
    if (SamplingRecorder::Owns(address)) return sampling.Read(address, value);
    // An address that is both a holding and a command reads back its holding here, while Write
    // treats it as a command.
    if (auto h = holdings.find(address); h != holdings.end()) {
        value = h->second.value;
    } else if (stateWords.count(address)) {
        value = StateWord(address);
    } else if (hasAlarm && address == alarmAddress) {
        value = motion.FaultCode();
    } else if (auto m = monitors.find(address); m != monitors.end()) {
        value = MonitorValue(m->second);
    } else if (commands.count(address)) {
        value = 0;
    } else {
        return Access::UnknownRegister;
    }
    return Access::Ok;
}

RegisterMap::Access DatabaseRegisterMap::Write(uint16_t address, uint16_t value) {
    if (SamplingRecorder::Owns(address)) return sampling.Write(address, value);
    if (auto c = commands.find(address); c != commands.end()) {
        for (const auto& command : c->second) {
            if (command.value == value) {
                // A name that is not recognised still gets Ok, but leaves the motion as it is.
                motion.Apply(DriveMotion::ClassifyCommand(command.name));
                return Access::Ok;
            }
        }
        return Access::OutOfLimits;
    }
    auto h = holdings.find(address);
    if (h == holdings.end()) return Access::UnknownRegister;  // monitored and status registers are read only
    const int32_t compared = AsCompared(value, h->second.minimum);
    if (compared < h->second.minimum || compared > h->second.maximum) return Access::OutOfLimits;
    h->second.value = value;
    return Access::Ok;
}

uint16_t DatabaseRegisterMap::StateWord(uint16_t address) const {
    uint16_t word = 0;
    for (const auto& bit : stateWords.at(address)) {
        // Rows that test the whole word describe combinations; only single-bit rows make the word.
        if (bit.testKind == 1 && motion.Is(DriveMotion::ClassifyStatus(bit.text))) word |= bit.mask;
    }
    return word;
}

double DatabaseRegisterMap::Setpoint() const {
    // Without a setpoint setting, monitored values are scaled from a fixed 5000.
    if (setpointAddress < 0) return 5000;
    return holdings.at(static_cast<uint16_t>(setpointAddress)).value;
}

uint16_t DatabaseRegisterMap::MonitorValue(const std::string& name) const {
    const double share = motion.OutputShare();
    const double t = motion.Seconds();
    const double ripple = std::sin(t * 7.0);  // keeps live values visibly alive
    // The first matching test wins, so the narrower names come first: "set frequency" shows the
    // setpoint itself, whereas a plain "frequency" scales with the output.
    if (Has(name, "set frequency") || Has(name, "speed command")) return Clamp16(Setpoint());
    if (Has(name, "frequency") && !Has(name, "pulse")) return Clamp16(Setpoint() * share);
    // With setpoint 5000 at full output, a motor speed reads 1500 and other speeds 5000.
    if (Has(name, "speed")) return Clamp16(Setpoint() * share * (Has(name, "motor") ? 0.3 : 1.0));
    if (Has(name, "current")) return Clamp16(share > 0 ? 350 + 800 * share + 15 * ripple : 0);
    if (Has(name, "dc bus")) return Clamp16(5400 + 20 * ripple - 60 * share);
    if (Has(name, "voltage") && !Has(name, "ai")) return Clamp16(380 * share);
    if (Has(name, "torque") || Has(name, "load"))
        return Clamp16(share > 0 ? 300 + 400 * share + 20 * ripple : 0);
    if (Has(name, "power")) return Clamp16(55 * share * share);
    if (Has(name, "temperature")) return Clamp16(350 + 150 * share + 5 * ripple);
    // Tenths of a minute: 90 seconds read as 15.
    if (Has(name, "time")) return Clamp16(t * 10 / 60);
    // Names without a match swing between 0 and 1000.
    return Clamp16(500 + 500 * std::sin(t / 3.0));
}

RegisterMap::Access DatabaseRegisterMap::Preset(uint16_t address, uint16_t value) {
    auto h = holdings.find(address);
    // Only holdings skip the limits; other addresses, such as a command, follow the rules of
    // Write.
    if (h == holdings.end()) return Write(address, value);
    h->second.value = value;
    return Access::Ok;
}
