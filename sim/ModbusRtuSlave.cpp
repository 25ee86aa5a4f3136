/*
 * Checks and removes the request's check word, has the slave answer the body, and appends a fresh
 * one.
 */
#include "sim/ModbusRtuSlave.h"

#include "protocol/ModbusRtu.h"

std::vector<uint8_t> ModbusRtuSlave::Answer(const uint8_t* frame, size_t length) {
    if (length < 4 || !ModbusRtu::HasValidCrc(frame, length)) return {};
    std::vector<uint8_t> answer = slave.Answer(frame, length - ModbusRtu::kCrcLength);
    if (answer.empty()) return answer;
    ModbusRtu::AppendCrc(answer);
    // Counted under the requested station, as the answer may name another; changing a byte after
    // the CRC is appended breaks the match.
    if (slave.NextAnswerCorrupted(frame[0])) answer.back() ^= 0x5A;
    return answer;
}
