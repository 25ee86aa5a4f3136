#pragma once

// Exit codes of drivedesk-cli.
constexpr int kExitDone = 0;
constexpr int kExitLink = 1;       // the link, the database or a file could not be used
constexpr int kExitUsage = 2;      // bad arguments, or a value refused before sending
constexpr int kExitException = 3;  // the drive answered with an exception, or refused a value
constexpr int kExitNoAnswer = 4;
constexpr int kExitDifferences = 5;  // diff: the drive differs from what it was compared with
