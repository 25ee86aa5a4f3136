#pragma once

#include <atomic>

#include "layers/RegisterClient.h"

class RecordQueue;
class ThreadReporter;

// Waits until an exchange of another asker that may still be on the line has ended, before a request
// client starts: the link takes any silence or failure as the answer to the request waited for, so the
// first requests would be given another exchange's silence. Returns once a whole exchange time (of the
// link's timing) has passed with nothing queued and nothing arriving, after a few exchanges at most, or
// on cancel.
void WaitForQuietLine(ThreadReporter& exchange, const RecordQueue& requests,
                      const RegisterClient::LinkBehaviour& link, const std::atomic<bool>& cancel);
