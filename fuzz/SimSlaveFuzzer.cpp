// The simulator's serial side given any bytes as a request frame: it answers a valid request from a
// station it serves and stays silent otherwise.
#include "fuzz/FuzzInput.h"
#include "protocol/ModbusRtu.h"
#include "sim/ModbusRtuSlave.h"
#include "sim/PlainRegisterMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SimulatedDrive drive({1, 2, 247}, std::make_unique<PlainRegisterMap>(0, 30000));
    ModbusRtuSlave slave(drive);
    const std::vector<uint8_t> answer = slave.Answer(data, size);
    if (answer.empty()) return 0;
    FUZZ_CHECK(ModbusRtu::HasValidCrc(data, size));
    FUZZ_CHECK(ModbusRtu::HasValidCrc(answer.data(), answer.size()));
    FUZZ_CHECK(answer[0] == data[0]);
    return 0;
}
