#pragma once

// Exit codes of drivedesk-cli.
constexpr int kExitDone = 0;
constexpr int kExitLink = 1;       // the link, the database or a file could not be used
constexpr int kExitUsage = 2;      // bad arguments, or a value refused before sending
constexpr int kExitException = 3;  // the drive answered with an exception, refused a value or answered wrongly
constexpr int kExitNoAnswer = 4;   // no answer, or none that could be trusted
constexpr int kExitDifferences = 5;  // diff: the drive differs from what it was compared with

// The exit code that says more of two: a lost link, then no (reliable) answer, then the drive's refusal,
// a wrong answer or a value other than the one written, then differences.
inline int WorseExit(int a, int b) {
    const auto rank = [](int code) {
        switch (code) {
            case kExitLink:
                return 4;
            case kExitNoAnswer:
                return 3;
            case kExitException:
                return 2;
            case kExitDone:
                return 0;
            default:
                return 1;
        }
    };
    return rank(a) >= rank(b) ? a : b;
}
