#pragma once

// The timing every new link thread starts with: how long it waits for an answer and how often it sends a
// request before giving it up. The owner of the link devices keeps it; the devices update it.
struct LinkTiming {
    int communicationTimeout = 100;  // ms
    int resendCount = 1;
    // The drive on the serial line refuses reads of several registers: the services ask one register per
    // request. Set and read on the window thread.
    bool oneRequestPerCode = false;
};
