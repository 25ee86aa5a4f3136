#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "comm/LinkStack.h"
#include "devicedata/StationList.h"
#include "layers/ParameterLayerThread.h"
#include "protocol/DriveCodes.h"
#include "tests/support/ParameterDevice.h"
#include "tests/support/RecordingParameterSink.h"

namespace {

using test_support::FillSmallInverter;

// The small inverter's function codes (station 1): F00.00, F00.01, F01.02, F01.03.
constexpr uint32_t kRegisters[] = {0x000, 0x001, 0x102, 0x103};

ParameterRowKey Key(uint32_t registerAddress, uint32_t station = 1) {
    return {station, registerAddress};
}

// The drive's answer to a request: a read carries the value, a write echoes it.
MessageRecord Answer(const MessageRecord& request, uint16_t value) {
    MessageRecord reply = request;
    if (request.function == FunctionCode::kReadRegisters) reply.byteCount = 2;
    reply.SetValue(0, value);
    return reply;
}

MessageRecord Refusal(const MessageRecord& request, uint8_t code) {
    MessageRecord reply = request;
    reply.function = request.function | FunctionCode::kExceptionFlag;
    reply.byteCount = 0;
    reply.data[0] = code;
    return reply;
}

class ParameterLayer : public ::testing::Test {
protected:
    void SetUp() override {
        comm.requestQueue = std::make_unique<RecordQueue>(CommParts::kRequestQueueCapacity);
        comm.timing.communicationTimeout = 50;
        comm.timing.resendCount = 1;
        // The tests of one request per code; the block tests below switch blocks on.
        comm.timing.oneRequestPerCode = true;
        for (int32_t station : {1, 2}) {
            FillSmallInverter(stations.Append(std::make_unique<StationEntry>())->Data(), station);
            stations.At(station - 1)->SetStation(station);
        }
        NewLayer();
    }

    // A fresh layer and sink over the same stations and queues, for the next case of a table.
    void NewLayer() {
        layer.reset();
        comm.requestQueue->Reset();
        auto recording = std::make_unique<RecordingParameterSink>();
        sink = recording.get();
        layer = std::make_unique<ParameterLayerThread>(
            ParameterLayerThread::Collaborators{comm.Parts(), stations, std::move(recording)});
    }

    // What the window hands over for the rows: every read, or writes with the given values.
    static ParameterOperation Operation(bool write, const std::vector<ParameterRowRequest>& rows) {
        return ParameterOperation{write, rows};
    }

    uint64_t Send(uint32_t type, ParameterOperation operation) {
        ThreadMessage message;
        message.type = type;
        message.record = &operation;
        message.length = sizeof(operation);
        layer->OnMessage(0, &message);
        return layer->CurrentOperation();
    }

    void Deliver(const MessageRecord& reply) {
        MessageRecord copy = reply;
        ThreadMessage message{&copy, sizeof(copy), ThreadMessage::kDeliver};
        layer->OnMessage(0, &message);
        while (layer->Inbox().HasData()) layer->RunCycle();
    }

    std::vector<MessageRecord> QueuedRequests() {
        std::vector<MessageRecord> requests;
        MessageRecord request;
        while (comm.requestQueue->Get(request)) requests.push_back(request);
        return requests;
    }

    // Runs the worker's cycle until the condition holds or the deadline passes.
    bool CycleUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            layer->RunCycle();
            std::this_thread::yield();
        }
        return true;
    }

    LinkStack comm;
    StationList stations;
    RecordingParameterSink* sink = nullptr;
    std::unique_ptr<ParameterLayerThread> layer;
};

TEST_F(ParameterLayer, ReadAllReportsEveryRowsValueAndTheProgressToItsEnd) {
    comm.requestQueue->Put(MessageRecord::ReadRequest(9, 0x999, 1));  // left from an earlier operation
    std::vector<ParameterRowRequest> rows;
    for (uint32_t address : kRegisters) rows.push_back({Key(address), std::nullopt});
    const uint64_t operation = Send(ParameterLayerThread::kReadSelected, Operation(false, rows));

    const std::vector<MessageRecord> requests = QueuedRequests();
    ASSERT_EQ(requests.size(), std::size(kRegisters));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].station, 1u);
        EXPECT_EQ(requests[i].function, FunctionCode::kReadRegisters);
        EXPECT_EQ(requests[i].Address(), kRegisters[i]);
        EXPECT_EQ(requests[i].count, 1);
    }
    EXPECT_TRUE(sink->Ends().empty());

    // Answers in another order than asked, with an unrelated poll of station 2 among them.
    Deliver(Answer(MessageRecord::ReadRequest(2, 1, 1), 77));
    for (std::size_t i = requests.size(); i-- > 0;)
        Deliver(Answer(requests[i], static_cast<uint16_t>(10 + i)));

    const auto values = sink->Values();
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].row, Key(1, 2));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(values[4 - i].row, Key(kRegisters[i]));
        EXPECT_EQ(values[4 - i].value, static_cast<int32_t>(10 + i));
    }
    const auto progress = sink->ProgressReports();
    ASSERT_EQ(progress.size(), 4u);  // the poll of station 2 answers nothing asked
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(progress[i].operation, operation);
        EXPECT_EQ(progress[i].done, i + 1);
        EXPECT_EQ(progress[i].total, 4);
    }
    const auto ends = sink->Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].operation, operation);
    EXPECT_EQ(ends[0].rows, 4);
    EXPECT_TRUE(ends[0].unanswered.empty());
    EXPECT_EQ(ends[0].notWritten, 0);
    // The station's records keep what the drive said, for the rows shown later.
    EXPECT_EQ(stations.Find(1)->Data().FindParameter(0x103)->lastValue.load(), 13);
    EXPECT_EQ(stations.Find(2)->Data().FindParameter(1)->lastValue.load(), 77);
}

// A write sends only the rows that hold a checked value; a row without one is done at once and counted
// as not written, and a refusal of the drive reaches its row with the exception code.
TEST_F(ParameterLayer, WriteSelectedSkipsRowsWithoutAValueAndReportsTheDrivesRefusal) {
    const uint64_t operation =
        Send(ParameterLayerThread::kWriteSelected, Operation(true, {{Key(0x001), 124},
                                                                    {Key(0x102), std::nullopt},
                                                                    {Key(0x103), 0x1A2},
                                                                    {Key(0x000), std::nullopt}}));
    const std::vector<MessageRecord> requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].function, FunctionCode::kWriteRegister);
    EXPECT_EQ(requests[0].Address(), 0x001u);
    EXPECT_EQ(requests[0].data[0], 124);
    EXPECT_EQ(requests[0].data[1], 0);
    EXPECT_EQ(requests[1].Address(), 0x103u);
    EXPECT_EQ(requests[1].data[0], 0xA2);  // low byte first
    EXPECT_EQ(requests[1].data[1], 0x01);
    // The two rows without a value count at once.
    ASSERT_FALSE(sink->ProgressReports().empty());
    EXPECT_EQ(sink->ProgressReports().back().done, 2);

    Deliver(Answer(requests[0], 124));
    Deliver(Refusal(requests[1], 3));
    const auto refusals = sink->Refusals();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].row, Key(0x103));
    EXPECT_EQ(refusals[0].exceptionCode, 3);
    ASSERT_EQ(sink->Values().size(), 1u);
    EXPECT_EQ(sink->Values()[0].row, Key(0x001));

    const auto ends = sink->Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].operation, operation);
    EXPECT_EQ(ends[0].rows, 4);
    EXPECT_EQ(ends[0].requests, 2);
    EXPECT_EQ(ends[0].notWritten, 2);
    EXPECT_TRUE(ends[0].unanswered.empty());
    EXPECT_EQ(sink->ProgressReports().back().done, 4);
}

TEST_F(ParameterLayer, WriteWithoutAnyValueSendsNothingAndEndsAtOnce) {
    const uint64_t operation =
        Send(ParameterLayerThread::kWriteRow, Operation(true, {{Key(0x102), std::nullopt}}));
    EXPECT_TRUE(QueuedRequests().empty());
    EXPECT_EQ(layer->Outstanding().Count(), 0u);
    const auto ends = sink->Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].operation, operation);
    EXPECT_EQ(ends[0].notWritten, 1);
    EXPECT_EQ(ends[0].rows, 1);
}

// The message type decides between read and write, whatever the operation says.
TEST_F(ParameterLayer, MessageTypeDecidesReadOrWrite) {
    Send(ParameterLayerThread::kReadRow, Operation(true, {{Key(0x102), 5}}));
    std::vector<MessageRecord> requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].function, FunctionCode::kReadRegisters);
    Send(ParameterLayerThread::kWriteRow, Operation(false, {{Key(0x102), 5}}));
    requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].function, FunctionCode::kWriteRegister);
}

// Requests that get no answer end the operation once the watchdog time has passed since the last answer;
// the sink hears which rows went unanswered.
TEST_F(ParameterLayer, WatchdogEndsTheOperationAndNamesTheUnansweredRows) {
    const uint64_t operation =
        Send(ParameterLayerThread::kReadSelected,
             Operation(false,
                       {{Key(0x001), std::nullopt}, {Key(0x102), std::nullopt}, {Key(0x103), std::nullopt}}));
    const std::vector<MessageRecord> requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 3u);
    Deliver(Answer(requests[1], 10));
    layer->RunCycle();
    EXPECT_TRUE(sink->Ends().empty());

    // The watchdog is 50 ms x (1 + 1) + 500 ms after the last answer.
    EXPECT_EQ(layer->WatchdogTime(), std::chrono::milliseconds(600));
    ASSERT_TRUE(CycleUntil([&] { return !sink->Ends().empty(); }, std::chrono::seconds(10)));
    const auto ends = sink->Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].operation, operation);
    EXPECT_EQ(ends[0].requests, 3);
    EXPECT_EQ(ends[0].unanswered, (std::vector<ParameterRowKey>{Key(0x001), Key(0x103)}));

    // A late answer still shows, but the ended operation counts nothing more.
    Deliver(Answer(requests[0], 4));
    EXPECT_EQ(sink->Values().back().row, Key(0x001));
    EXPECT_EQ(sink->ProgressReports().size(), 1u);
    EXPECT_EQ(sink->Ends().size(), 1u);
}

// A record that says the row's request had no clean or fitting answer leaves the row unread, with the
// reason, counts the row as done and is counted apart at the end; its neighbours keep their answers.
TEST_F(ParameterLayer, UnreliableOrWrongAnswerLeavesTheRowUnreadAndIsCountedApart) {
    struct FailureCase {
        const char* what;
        std::function<MessageRecord(const MessageRecord& request)> failure;
        ParameterRowUnread::Cause cause;
    };
    const std::vector<FailureCase> cases = {
        {"answered twice",
         [](const MessageRecord& r) { return MessageRecord::Unreliable(r, LineAnomaly::SecondAnswer); },
         ParameterRowUnread::Cause::Unreliable},
        {"noise", [](const MessageRecord& r) { return MessageRecord::Unreliable(r, LineAnomaly::SpoiledFrame); },
         ParameterRowUnread::Cause::Unreliable},
        {"other station",
         [](const MessageRecord& r) { return MessageRecord::WrongAnswer(r, AnswerMisfit::OtherStation); },
         ParameterRowUnread::Cause::WrongAnswer},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        NewLayer();
        const int32_t keptValue = stations.Find(1)->Data().FindParameter(0x102)->lastValue.load();
        Send(ParameterLayerThread::kReadSelected,
             Operation(false, {{Key(0x001), std::nullopt}, {Key(0x102), std::nullopt}, {Key(0x103), std::nullopt}}));
        const std::vector<MessageRecord> requests = QueuedRequests();
        ASSERT_EQ(requests.size(), 3u);
        // A failure naming another register, or a write of the same one, names none of these requests.
        Deliver(c.failure(MessageRecord::ReadRequest(1, 0x104, 1)));
        Deliver(c.failure(MessageRecord::WriteRequest(1, 0x102, 9)));
        EXPECT_TRUE(sink->UnreadRows().empty());
        Deliver(Answer(requests[0], 10));
        Deliver(c.failure(requests[1]));
        Deliver(Answer(requests[2], 12));

        const auto unread = sink->UnreadRows();
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread[0].row, Key(0x102));
        EXPECT_EQ(unread[0].why.cause, c.cause);
        const auto values = sink->Values();
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0].row, Key(0x001));
        EXPECT_EQ(values[1].row, Key(0x103));
        EXPECT_EQ(stations.Find(1)->Data().FindParameter(0x102)->lastValue.load(), keptValue);
        const auto ends = sink->Ends();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_TRUE(ends[0].unanswered.empty());
        const auto& counted =
            c.cause == ParameterRowUnread::Cause::Unreliable ? ends[0].unreliable : ends[0].wrongAnswers;
        const auto& other =
            c.cause == ParameterRowUnread::Cause::Unreliable ? ends[0].wrongAnswers : ends[0].unreliable;
        EXPECT_EQ(counted, std::vector<ParameterRowKey>{Key(0x102)});
        EXPECT_TRUE(other.empty());
        EXPECT_EQ(sink->ProgressReports().back().done, 3);
    }
}

// Answers to an operation the user has moved on from change rows but never count toward the next one.
TEST_F(ParameterLayer, AnswersOfAReplacedOrCancelledOperationCountNothing) {
    Send(ParameterLayerThread::kReadSelected, Operation(false, {{Key(0x001), std::nullopt}}));
    const MessageRecord first = QueuedRequests().at(0);
    const uint64_t second = Send(ParameterLayerThread::kReadSelected,
                                 Operation(false, {{Key(0x102), std::nullopt}, {Key(0x103), std::nullopt}}));
    EXPECT_TRUE(QueuedRequests().size() == 2u);

    Deliver(Answer(first, 9));
    EXPECT_EQ(sink->Values().size(), 1u);
    EXPECT_TRUE(sink->ProgressReports().empty());

    Deliver(Answer(MessageRecord::ReadRequest(1, 0x102, 1), 1));
    ASSERT_EQ(sink->ProgressReports().size(), 1u);
    EXPECT_EQ(sink->ProgressReports()[0].operation, second);

    layer->CancelOperation();
    EXPECT_NE(layer->CurrentOperation(), second);
    Deliver(Answer(MessageRecord::ReadRequest(1, 0x103, 1), 2));
    EXPECT_EQ(sink->Values().size(), 3u);
    EXPECT_EQ(sink->ProgressReports().size(), 1u);
    EXPECT_TRUE(sink->Ends().empty());
    // Nothing is left for the watchdog either.
    EXPECT_EQ(layer->Outstanding().Count(), 0u);
}

TEST_F(ParameterLayer, CopyCountsWritesAndReportsRefusalsAndSilence) {
    // Station 3 whose group F01 lists F01.00 to F01.04 in order, so entry n of group 1 is F01.0n.
    DeviceData& device = stations.Append(std::make_unique<StationEntry>())->Data();
    stations.At(2)->SetStation(3);
    test_support::AddParameter(device, test_support::AddGroup(device, "F00"), {"F00.00", 0, "1", 0, 9, 0});
    ParameterGroup* f01 = test_support::AddGroup(device, "F01");
    for (int32_t low = 0; low <= 4; ++low) {
        const std::string code = "F01.0" + std::to_string(low);
        test_support::AddParameter(device, f01, {code.c_str(), 0x100 + low, "1", 0, 9, 0});
    }
    comm.modeWord.Set(CommParts::kModeCopy);
    const std::vector<MessageRecord> writes = {MessageRecord::WriteRequest(3, 0x102, 5),
                                               MessageRecord::WriteRequest(3, 0x103, 6),
                                               MessageRecord::WriteRequest(3, 0x104, 7)};
    layer->BeginCopy(writes);
    const uint64_t operation = layer->CurrentOperation();

    Deliver(writes[0]);
    Deliver(Refusal(writes[1], 2));
    Deliver(Answer(MessageRecord::ReadRequest(3, 0x104, 1), 7));  // a read is no copy's answer
    const auto progress = sink->CopyProgress();
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[1].operation, operation);
    EXPECT_EQ(progress[1].done, 2);
    EXPECT_EQ(progress[1].total, 3);
    ASSERT_EQ(sink->CopyLines().size(), 1u);
    EXPECT_EQ(sink->CopyLines()[0], "Address=3, F01.03 error ErrCode is 2");
    EXPECT_TRUE(sink->CopyEnds().empty());

    ASSERT_TRUE(CycleUntil([&] { return !sink->CopyEnds().empty(); }, std::chrono::seconds(10)));
    const auto lines = sink->CopyLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Address=3, F01.04 no answer");
    EXPECT_EQ(sink->CopyEnds(), std::vector<uint64_t>{operation});
    EXPECT_TRUE(sink->Ends().empty());  // a copy is no parameter-list operation
}

// The answer to a block read: register i carries values[i].
MessageRecord BlockAnswer(const MessageRecord& request, const std::vector<uint16_t>& values) {
    MessageRecord reply = request;
    reply.byteCount = static_cast<uint8_t>(2 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) reply.SetValue(static_cast<int>(i), values[i]);
    return reply;
}

std::vector<ParameterRowRequest> ReadRows(const std::vector<ParameterRowKey>& keys) {
    std::vector<ParameterRowRequest> rows;
    for (const ParameterRowKey& key : keys) rows.push_back({key, std::nullopt});
    return rows;
}

// Registers first, first + 1, ... of a station, as row keys.
std::vector<ParameterRowKey> Registers(uint32_t first, int count, uint32_t station = 1) {
    std::vector<ParameterRowKey> keys;
    for (int i = 0; i < count; ++i) keys.push_back(Key(first + static_cast<uint32_t>(i), station));
    return keys;
}

std::vector<ParameterRowKey> Joined(std::initializer_list<std::vector<ParameterRowKey>> parts) {
    std::vector<ParameterRowKey> keys;
    for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

class ParameterLayerInBlocks : public ParameterLayer {
protected:
    void SetUp() override {
        ParameterLayer::SetUp();
        comm.timing.oneRequestPerCode = false;
    }

    uint64_t ReadAll(const std::vector<ParameterRowKey>& keys) {
        return Send(ParameterLayerThread::kReadSelected, Operation(false, ReadRows(keys)));
    }
};

struct BlockCase {
    const char* what;
    std::vector<ParameterRowKey> rows;
    // station, first register, count of each request, in order
    std::vector<std::tuple<uint32_t, uint32_t, int>> requests;
};

TEST_F(ParameterLayerInBlocks, ReadsConsecutiveRegistersOfAStationInOneRequest) {
    const std::vector<BlockCase> cases = {
        {"one run", Registers(0x100, 4), {{1, 0x100, 4}}},
        {"a gap splits", Joined({Registers(0x000, 2), Registers(0x102, 2)}), {{1, 0x000, 2}, {1, 0x102, 2}}},
        {"longest read", Registers(0x200, 23), {{1, 0x200, 10}, {1, 0x20A, 10}, {1, 0x214, 3}}},
        {"another station splits",
         Joined({Registers(0x000, 2, 1), Registers(0x002, 2, 2)}),
         {{1, 0x000, 2}, {2, 0x002, 2}}},
        {"order given, not sorted",
         {Key(0x005), Key(0x000), Key(0x001), Key(0x002), Key(0x001)},
         {{1, 0x005, 1}, {1, 0x000, 3}, {1, 0x001, 1}}},
        {"a lone row", {Key(0x103)}, {{1, 0x103, 1}}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReadAll(c.rows);
        const std::vector<MessageRecord> requests = QueuedRequests();
        ASSERT_EQ(requests.size(), c.requests.size());
        for (std::size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].function, FunctionCode::kReadRegisters);
            EXPECT_EQ(requests[i].station, std::get<0>(c.requests[i]));
            EXPECT_EQ(requests[i].Address(), std::get<1>(c.requests[i]));
            EXPECT_EQ(requests[i].count, std::get<2>(c.requests[i]));
        }
        EXPECT_EQ(layer->Outstanding().Count(), c.requests.size());
    }
}

// The setting for drives that refuse block reads, and links other than the serial one, ask one code per
// request; writes never go in blocks.
TEST_F(ParameterLayerInBlocks, OneRequestPerCodeWhenTheSettingOrTheLinkSaysSoAndForWrites) {
    struct Case {
        const char* what;
        bool oneRequestPerCode;
        int linkType;
        bool write;
    };
    const Case cases[] = {
        {"setting on", true, CommParts::kSerialLink, false},
        {"CAN", false, CommParts::kCanLink, false},
        {"USB", false, CommParts::kUsbLink, false},
        {"write", false, CommParts::kSerialLink, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        comm.timing.oneRequestPerCode = c.oneRequestPerCode;
        comm.linkType = c.linkType;
        std::vector<ParameterRowRequest> rows = ReadRows(Registers(0x100, 4));
        for (ParameterRowRequest& row : rows) row.value = 7;
        Send(c.write ? ParameterLayerThread::kWriteSelected : ParameterLayerThread::kReadSelected,
             Operation(c.write, rows));
        const std::vector<MessageRecord> requests = QueuedRequests();
        ASSERT_EQ(requests.size(), 4u);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].Address(), 0x100 + i);
            EXPECT_EQ(requests[i].count, 1);
        }
    }
}

// Each register of a block answer lands on its own row and in the station's records, and the progress
// counts rows, not requests.
TEST_F(ParameterLayerInBlocks, BlockAnswersFillTheirRowsAndCountEveryRow) {
    const uint64_t operation =
        ReadAll(Joined({Registers(0x000, 2), Registers(0x102, 2), Registers(0x000, 1, 2)}));
    const std::vector<MessageRecord> requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 3u);

    Deliver(BlockAnswer(requests[1], {21, 22}));
    Deliver(BlockAnswer(requests[0], {11, 12}));
    Deliver(BlockAnswer(requests[2], {31}));

    const auto values = sink->Values();
    ASSERT_EQ(values.size(), 5u);
    const std::pair<ParameterRowKey, int32_t> expected[] = {
        {Key(0x102), 21}, {Key(0x103), 22}, {Key(0x000), 11}, {Key(0x001), 12}, {Key(0x000, 2), 31}};
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].row, expected[i].first) << i;
        EXPECT_EQ(values[i].value, expected[i].second) << i;
    }
    const auto progress = sink->ProgressReports();
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0].done, 2);
    EXPECT_EQ(progress[1].done, 4);
    EXPECT_EQ(progress[2].done, 5);
    EXPECT_EQ(progress[2].total, 5);
    const auto ends = sink->Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].operation, operation);
    EXPECT_EQ(ends[0].rows, 5);
    EXPECT_EQ(ends[0].requests, 3);
    EXPECT_TRUE(ends[0].unanswered.empty());
    const DeviceData& one = stations.Find(1)->Data();
    EXPECT_EQ(one.FindParameter(0x001)->lastValue.load(), 12);
    EXPECT_EQ(one.FindParameter(0x102)->lastValue.load(), 21);
    EXPECT_EQ(one.FindParameter(0x103)->lastValue.load(), 22);
    EXPECT_EQ(stations.Find(2)->Data().FindParameter(0x000)->lastValue.load(), 31);
}

// A block the drive refuses is asked again register by register; only a register refused alone shows a
// refusal, on its own row.
TEST_F(ParameterLayerInBlocks, RefusedBlockIsReadAgainOneRegisterAtATime) {
    const uint64_t operation = ReadAll(Registers(0x100, 4));
    const std::vector<MessageRecord> blocks = QueuedRequests();
    ASSERT_EQ(blocks.size(), 1u);

    Deliver(Refusal(blocks[0], 2));
    EXPECT_TRUE(sink->Refusals().empty());
    EXPECT_TRUE(sink->ProgressReports().empty());
    const std::vector<MessageRecord> singles = QueuedRequests();
    ASSERT_EQ(singles.size(), 4u);
    for (std::size_t i = 0; i < singles.size(); ++i) {
        EXPECT_EQ(singles[i].Address(), 0x100 + i);
        EXPECT_EQ(singles[i].count, 1);
    }

    Deliver(Answer(singles[0], 5));
    Deliver(Refusal(singles[1], 2));
    Deliver(Answer(singles[2], 7));
    Deliver(Answer(singles[3], 8));
    const auto refusals = sink->Refusals();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].row, Key(0x101));
    EXPECT_EQ(refusals[0].exceptionCode, 2);
    const auto values = sink->Values();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].row, Key(0x100));
    EXPECT_EQ(values[2].row, Key(0x103));
    EXPECT_EQ(values[2].value, 8);
    const auto progress = sink->ProgressReports();
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress.back().done, 4);
    EXPECT_EQ(progress.back().total, 4);
    const auto ends = sink->Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].operation, operation);
    EXPECT_EQ(ends[0].requests, 5);  // the block and its four single reads
    EXPECT_TRUE(ends[0].unanswered.empty());
}

// A block answer counts and shows only as the answer of its own block request: a late one of an earlier
// operation, or one that starts at another register or carries another count, changes nothing.
TEST_F(ParameterLayerInBlocks, BlockAnswersOfOtherRequestsNeitherCountNorShift) {
    ReadAll(Registers(0x100, 3));
    const MessageRecord earlier = QueuedRequests().at(0);
    const uint64_t operation = ReadAll(Registers(0x101, 3));
    const MessageRecord current = QueuedRequests().at(0);
    ASSERT_EQ(current.Address(), 0x101u);
    ASSERT_EQ(current.count, 3);

    Deliver(BlockAnswer(earlier, {90, 91, 92}));                                  // the earlier operation's
    Deliver(BlockAnswer(MessageRecord::ReadRequest(1, 0x101, 2), {93, 94}));      // shorter than asked
    Deliver(BlockAnswer(MessageRecord::ReadRequest(1, 0x102, 3), {95, 96, 97}));  // shifted by one
    EXPECT_TRUE(sink->Values().empty());
    EXPECT_TRUE(sink->ProgressReports().empty());
    EXPECT_EQ(layer->Outstanding().Count(), 1u);

    Deliver(BlockAnswer(current, {1, 2, 3}));
    const auto values = sink->Values();
    ASSERT_EQ(values.size(), 3u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].row, Key(0x101 + static_cast<uint32_t>(i)));
        EXPECT_EQ(values[i].value, static_cast<int32_t>(i + 1));
    }
    ASSERT_EQ(sink->Ends().size(), 1u);
    EXPECT_EQ(sink->Ends()[0].operation, operation);
    EXPECT_EQ(sink->ProgressReports().back().done, 3);
}

// A block left without an answer is asked again with one of its codes alone; when that stays unanswered too,
// the station is silent: the operation ends as unanswered rows do, every row of the block named and shown
// unread, and the station keeps its block reads.
TEST_F(ParameterLayerInBlocks, WatchdogNamesEveryRowOfAnUnansweredBlock) {
    ReadAll(Joined({Registers(0x000, 2), Registers(0x102, 2)}));
    const std::vector<MessageRecord> requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 2u);
    Deliver(BlockAnswer(requests[0], {1, 2}));
    std::vector<MessageRecord> probes;
    ASSERT_TRUE(CycleUntil(
        [&] {
            for (const MessageRecord& request : QueuedRequests()) probes.push_back(request);
            return !probes.empty();
        },
        std::chrono::seconds(10)));
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].Address(), 0x102u);
    EXPECT_EQ(probes[0].count, 1);
    EXPECT_TRUE(sink->Ends().empty());

    ASSERT_TRUE(CycleUntil([&] { return !sink->Ends().empty(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(QueuedRequests().empty());  // a silent station is not asked every code again
    const auto ends = sink->Ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].rows, 4);
    EXPECT_EQ(ends[0].requests, 3);  // the two blocks and the one code asked alone
    EXPECT_EQ(ends[0].unanswered, (std::vector<ParameterRowKey>{Key(0x102), Key(0x103)}));
    EXPECT_TRUE(ends[0].singleReadStations.empty());
    EXPECT_EQ(sink->ProgressReports().back().done, 2);
    const auto unread = sink->UnreadRows();
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(unread[0].row, Key(0x102));
    EXPECT_EQ(unread[0].why.cause, ParameterRowUnread::Cause::NoAnswer);
    EXPECT_TRUE(layer->SingleReadStations().empty());
}

// A drive that ignores reads of several codes: its blocks go unanswered, their codes asked alone answer, so
// every row is filled, the station is named, and the next read asks it code by code until the link closes.
TEST_F(ParameterLayerInBlocks, BlockWithoutCleanAnswerIsReadCodeByCodeAndTheStationMarked) {
    struct FallbackCase {
        const char* what;
        // What the link posts for the block; none when it stays silent (the watchdog then sees it).
        std::function<std::optional<MessageRecord>(const MessageRecord& block)> failBlock;
    };
    const std::vector<FallbackCase> cases = {
        {"silence", [](const MessageRecord&) { return std::optional<MessageRecord>(); }},
        {"unreliable",
         [](const MessageRecord& block) {
             return std::optional(MessageRecord::Unreliable(block, LineAnomaly::SecondAnswer));
         }},
        {"wrong count",
         [](const MessageRecord& block) {
             return std::optional(MessageRecord::WrongAnswer(block, AnswerMisfit::WrongCount));
         }},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.what);
        NewLayer();
        const uint64_t operation = ReadAll(Registers(0x100, 3, 2));
        const std::vector<MessageRecord> blocks = QueuedRequests();
        ASSERT_EQ(blocks.size(), 1u);
        if (const auto failure = c.failBlock(blocks[0])) Deliver(*failure);
        // Every code asked alone is answered as it comes (after a silent block, one code first).
        std::vector<MessageRecord> singles;
        ASSERT_TRUE(CycleUntil(
            [&] {
                for (const MessageRecord& request : QueuedRequests()) {
                    if (singles.empty()) EXPECT_TRUE(sink->Values().empty());  // nothing of the block shows
                    singles.push_back(request);
                    Deliver(Answer(request, static_cast<uint16_t>(20 + request.Address() - 0x100)));
                }
                return singles.size() >= 3;
            },
            std::chrono::seconds(10)));
        ASSERT_EQ(singles.size(), 3u);
        for (std::size_t i = 0; i < singles.size(); ++i) {
            EXPECT_EQ(singles[i].station, 2u);
            EXPECT_EQ(singles[i].Address(), 0x100 + i);
            EXPECT_EQ(singles[i].count, 1);
        }
        const auto values = sink->Values();
        ASSERT_EQ(values.size(), 3u);
        EXPECT_EQ(values[2].row, Key(0x102, 2));
        EXPECT_EQ(values[2].value, 22);
        const auto ends = sink->Ends();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].operation, operation);
        EXPECT_TRUE(ends[0].unanswered.empty());
        EXPECT_TRUE(ends[0].unreliable.empty());
        EXPECT_EQ(ends[0].singleReadStations, std::vector<uint32_t>{2});
        EXPECT_EQ(layer->SingleReadStations(), std::vector<uint32_t>{2});

        // Station 2 is read code by code now, station 1 still in blocks; until the link closes.
        ReadAll(Joined({Registers(0x100, 2, 2), Registers(0x100, 2, 1)}));
        const std::vector<MessageRecord> next = QueuedRequests();
        ASSERT_EQ(next.size(), 3u);
        EXPECT_EQ(next[0].count, 1);
        EXPECT_EQ(next[1].count, 1);
        EXPECT_EQ(next[2].station, 1u);
        EXPECT_EQ(next[2].count, 2);
        layer->ForgetSingleReadStations();
        ReadAll(Registers(0x100, 2, 2));
        EXPECT_EQ(QueuedRequests().at(0).count, 2);
    }
}

// A block refused with an exception is a drive that takes block reads: the station keeps them.
TEST_F(ParameterLayerInBlocks, RefusedBlockLeavesTheStationReadInBlocks) {
    ReadAll(Registers(0x100, 2));
    const MessageRecord block = QueuedRequests().at(0);
    Deliver(Refusal(block, 2));
    for (const MessageRecord& single : QueuedRequests()) Deliver(Answer(single, 1));
    ASSERT_EQ(sink->Ends().size(), 1u);
    EXPECT_TRUE(sink->Ends()[0].singleReadStations.empty());
    EXPECT_TRUE(layer->SingleReadStations().empty());
}

}  // namespace
