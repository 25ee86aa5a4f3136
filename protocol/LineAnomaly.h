#pragma once

#include <cstdint>

// What spoiled an exchange on a shared line, so that its answer could not be attributed to its request
// with certainty. The link counts each per station and names the last in an unreliable record.
enum class LineAnomaly : uint8_t {
    None = 0,
    SecondAnswer = 1,   // more than one well-formed frame arrived for one request
    StrayFrame = 2,     // a well-formed frame that answers no request (another master, another station)
    SpoiledFrame = 3,   // bytes with a wrong check word or a length that does not fit: noise
    EarlyAnswer = 4,    // a frame that began before the request could have reached the drive
    LateAnswer = 5,     // an answer that came after its exchange had ended
    LineNotQuiet = 6,   // bytes kept arriving before the request could be sent
};

// How a well-formed answer (check word right) differs from what its request asked for.
enum class AnswerMisfit : uint8_t {
    None = 0,
    WrongCount = 1,     // a read answered with another number of registers
    OtherStation = 2,   // an answer from another station than the one asked
    OtherFunction = 3,  // an answer of another function than the one asked
    OtherRegister = 4,  // a write echo naming another register
};

// Short English texts for messages, traces and the command-line tool.
const char* LineAnomalyText(LineAnomaly anomaly);
const char* AnswerMisfitText(AnswerMisfit misfit);
