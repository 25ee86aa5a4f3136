#include "protocol/LineAnomaly.h"

const char* LineAnomalyText(LineAnomaly anomaly) {
    switch (anomaly) {
        case LineAnomaly::None:
            return "clean";
        case LineAnomaly::SecondAnswer:
            return "answered more than once";
        case LineAnomaly::StrayFrame:
            return "a frame from elsewhere on the line";
        case LineAnomaly::SpoiledFrame:
            return "spoiled frames (noise)";
        case LineAnomaly::EarlyAnswer:
            return "an answer that began before the request was sent";
        case LineAnomaly::LateAnswer:
            return "a late answer";
        case LineAnomaly::LineNotQuiet:
            return "the line did not fall quiet";
    }
    return "unknown line fault";
}

const char* AnswerMisfitText(AnswerMisfit misfit) {
    switch (misfit) {
        case AnswerMisfit::None:
            return "fits";
        case AnswerMisfit::WrongCount:
            return "wrong register count";
        case AnswerMisfit::OtherStation:
            return "answer from another station";
        case AnswerMisfit::OtherFunction:
            return "answer of another function";
        case AnswerMisfit::OtherRegister:
            return "echo of another register";
    }
    return "does not fit";
}
