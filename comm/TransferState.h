#pragma once

// The state word of one link thread, touched only by that thread.
enum class TransferState : int {
    Idle = 1,           // may take the next request from the inbox
    AwaitingReply = 2,  // a frame went to the driver; polling for the answer and watching the timeout
    Sending = 3,        // a frame is being handed to the driver
    Quieting = 4,       // an answer came late: what still arrives is dropped until the line falls quiet
};
