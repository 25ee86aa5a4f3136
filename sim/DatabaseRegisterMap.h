#pragma once

#include <map>
#include <string>
#include <vector>

#include "devicedata/DeviceRegisterTable.h"
#include "sim/DriveMotion.h"
#include "sim/RegisterMap.h"
#include "sim/SamplingRecorder.h"

// The registers of a drive model as its device database describes them: function codes and settings
// start at their initial values and refuse values outside their limits; the run-control register takes
// the database's commands and the state word follows them; the alarm word shows a raised fault until it
// is reset; monitored values move with the drive's output; the sampling registers record four channels.
// Any other register is unknown.
class DatabaseRegisterMap : public RegisterMap {
public:
    explicit DatabaseRegisterMap(const DeviceRegisterTable& table);

    Access Read(uint16_t address, uint16_t& value) override;
    Access Write(uint16_t address, uint16_t value) override;
    void Advance(double secondsSinceStart) override;

    // Stops the drive with a fault code in the alarm word until a reset command.
    void RaiseFault(uint16_t code) override { motion.RaiseFault(code); }
    Access Preset(uint16_t address, uint16_t value) override;

private:
    struct Holding {
        uint16_t value;
        int32_t minimum;
        int32_t maximum;
    };

    uint16_t StateWord(uint16_t address) const;
    uint16_t MonitorValue(const std::string& name) const;
    double Setpoint() const;

    std::map<uint16_t, Holding> holdings;
    std::map<uint16_t, std::vector<DeviceRegisterTable::Command>> commands;
    std::map<uint16_t, std::vector<DeviceRegisterTable::StateBit>> stateWords;
    std::map<uint16_t, std::string> monitors;
    uint16_t alarmAddress = 0;
    bool hasAlarm = false;
    int setpointAddress = -1;
    DriveMotion motion;
    SamplingRecorder sampling;
};
