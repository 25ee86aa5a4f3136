#pragma once

// Exit codes of drivedesk-cli.
constexpr int kExitDone = 0;
constexpr int kExitLink = 1;       // the link or the database could not be opened
constexpr int kExitUsage = 2;      // bad arguments, or a value refused before sending
constexpr int kExitException = 3;  // the drive answered with an exception
constexpr int kExitNoAnswer = 4;
