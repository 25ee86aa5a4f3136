#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "platform/CanBackend.h"
#include "platform/CanSlcanCodec.h"
#include "platform/CanWakeup.h"

// A serial-line CAN adapter speaking slcan over a serial device (a pseudo-terminal included). The bit
// rate goes out as "Sn" when it is a standard one, otherwise as the SJA1000 timing bytes "sXXYY".
class CanSlcanBackend : public CanBackend {
public:
    static constexpr int kCommandReplyMs = 500;
    static constexpr int kSettleMs = 30;
    // Bytes taken from the line per look at it.
    static constexpr size_t kReadBudget = 16 * 1024;

    CanSlcanBackend(std::string path, int serialBaudRate);
    ~CanSlcanBackend() override;

    bool Open(std::string& error) override;
    bool Configure(const CanChannelSetup& setup, std::string& notice, std::string& error) override;
    bool Start(std::string& error) override;
    int Transmit(const CanFrame* frames, int count) override;
    int Receive(CanFrame* frames, int maxFrames, int waitMs) override;
    uint32_t TakeErrors() override;
    void Interrupt() override;

private:
    bool WriteText(const std::string& text);
    // Sends a command and waits for the adapter's CR (true) or BEL (false); frames that arrive meanwhile
    // are kept.
    bool Command(const std::string& command, std::string& error);
    // Reads and drops command answers for waitMs.
    void DiscardReplies(int waitMs);
    // Reads what is there, up to kReadBudget bytes, and files complete lines; returns the terminators of
    // the non-frame lines seen (command answers), in order.
    std::string ReadAndFile();
    int TakeQueued(CanFrame* frames, int maxFrames);
    bool LineLost();

    std::string path;
    int serialBaudRate;
    int fd = -1;
    bool started = false;
    bool listenOnly = false;
    // Answers still to come for commands that gave up waiting: a slow adapter sends them late, and
    // each must be passed over, not taken for the answer of a later command. Setup thread only.
    int owedAnswers = 0;
    CanWakeup wakeup;
    std::mutex lock;  // guards the splitter, the queue and the error bits
    CanSlcanLineSplitter splitter;
    std::deque<CanFrame> received;
    uint32_t errors = 0;
    bool lineLost = false;
};
