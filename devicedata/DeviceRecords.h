#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct ParameterGroup;

// One row of a device database's Parameter table: a function code such as F01.02.
struct ParameterRecord {
    ParameterGroup* group = nullptr;  // the last group whose code starts the function code; none if unmatched
    int32_t column0 = 0;
    // Last raw value read from or written to the drive; the parameter layer updates it from its thread.
    std::atomic<int32_t> lastValue{0};
    int32_t initialValue = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t column11 = 0;
    std::string formatCode;
    std::string extraText;
    std::string name;
    std::string functionCode;
    std::string minimumText;
    std::string maximumText;
    std::string defaultText;
    int32_t registerAddress = 0;
};

// One row of the OverView table. The group does not own its records (DeviceData does), because a
// function code can belong to several groups whose codes all start it.
struct ParameterGroup {
    static constexpr std::size_t kCodeBytes = 7;

    std::vector<ParameterRecord*> parameters;  // in Parameter table order
    int32_t number = 0;
    std::string name;
    int32_t column3 = 0;
    std::string code;  // at most kCodeBytes bytes, never a cut UTF-8 character

    std::size_t ParameterCount() const { return parameters.size(); }
    ParameterRecord* Parameter(std::size_t index) const {
        return index < parameters.size() ? parameters[index] : nullptr;
    }
};

struct SelectListRecord {
    std::string text;
    std::string column2;
    int32_t column3 = 0;
    int32_t column0 = 0;
    int32_t registerAddress = 0;
};

struct MonitorParamRecord {
    int32_t registerAddress = 0;
    std::string name;
    // How the value reads: its scale as a format code, a blank and its unit, e.g. "0.01 Hz", from the
    // table's optional "Display" column; empty when the database has none.
    std::string display;
};

struct StateWordRecord {
    static constexpr int32_t kTestMask = 1;   // on when (word AND mask) != 0
    static constexpr int32_t kTestEqual = 0;  // on when word == mask

    int32_t registerAddress = 0;
    int32_t mask = 0;
    std::string text;
    int32_t testKind = 0;

    bool IsOn(uint16_t word) const { return testKind == kTestMask ? (word & mask) != 0 : word == mask; }
};

struct AlarmWordRecord {
    int32_t registerAddress = 0;
    std::string text;
    // The fault code's bits, from the table's optional "FaultMask" column; 0 (the whole word) when the
    // database has none.
    int32_t mask = 0;
};

struct OperateWordRecord {
    int32_t registerAddress = 0;
    int32_t value = 0;
    std::string name;
};

struct SelfDefRecord {
    std::string name;
    std::string formatCode;
    int32_t registerAddress = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t column5 = 0;
    int32_t column0 = 0;
};
