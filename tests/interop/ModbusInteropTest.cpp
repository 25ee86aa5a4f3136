// Our serial link and simulator against independent Modbus implementations: a libmodbus RTU server
// answers our link, and the mbpoll master reads and writes the simulator.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/StationList.h"
#include "layers/ParameterLayerThread.h"
#include "platform/SerialPortMap.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PtyBridge.h"
#include "tests/support/RecordingParameterSink.h"
#include "tests/support/SimulatedLine.h"
#include "tests/support/TestObservers.h"

namespace {
constexpr int kPort = 8;
constexpr int kRegisters = 0x200;

// A libmodbus RTU server for station 1 with holding registers 0 to 0x1FF; reading beyond them gets the
// library's own exception reply. A gap register, when given, is left out of the map the same way: a read
// that takes it in gets the illegal-address exception.
class LibmodbusServer {
public:
    explicit LibmodbusServer(const std::string& path, int gapRegister = -1) : gap(gapRegister) {
        ctx = modbus_new_rtu(path.c_str(), 115200, 'N', 8, 1);
        mapping = modbus_mapping_new(0, 0, kRegisters, 0);
        for (int i = 0; i < kRegisters; ++i) mapping->tab_registers[i] = static_cast<uint16_t>(1000 + i);
        modbus_set_slave(ctx, 1);
        connected = modbus_connect(ctx) == 0;
        modbus_set_indication_timeout(ctx, 0, 50000);
        serving = std::thread([this] { Serve(); });
    }
    ~LibmodbusServer() {
        stop = true;
        serving.join();
        modbus_close(ctx);
        modbus_mapping_free(mapping);
        modbus_free(ctx);
    }
    bool connected = false;
    uint16_t Register(int i) const { return mapping->tab_registers[i]; }

private:
    void Serve() {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop) {
            const int length = modbus_receive(ctx, query);
            if (length <= 0) continue;
            if (ReadsTheGap(query, length)) {
                modbus_reply_exception(ctx, query, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
            } else {
                modbus_reply(ctx, query, length, mapping);
            }
        }
    }
    // An RTU query: station, function, first register and count (high byte first), check word.
    bool ReadsTheGap(const uint8_t* query, int length) const {
        if (gap < 0 || length < 8 || query[1] != MODBUS_FC_READ_HOLDING_REGISTERS) return false;
        const int first = (query[2] << 8) | query[3];
        const int count = (query[4] << 8) | query[5];
        return first <= gap && gap < first + count;
    }

    const int gap;
    modbus_t* ctx = nullptr;
    modbus_mapping_t* mapping = nullptr;
    std::atomic<bool> stop{false};
    std::thread serving;
};

class LinkAgainstLibmodbus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.connected);
        SerialPortMap::Instance().SetPortPath(kPort, bridge.PathB());
        context.StartExchange();
        context.exchangeThread->Attach(&layer);
        context.serialCard->SetPort(kPort);
        context.serialCard->SetBaudRate(115200);
        context.timing.communicationTimeout = 300;
        ASSERT_TRUE(context.serialCard->Open());
    }
    void TearDown() override {
        context.exchangeThread->Detach(&layer);
        context.StopLinks();
    }
    MessageRecord Exchange(const MessageRecord& request) {
        context.requestQueue->Put(request);
        MessageRecord reply{};
        reply.tag = 0xDEAD;
        WaitFor([&] { return layer.Inbox().Get(reply); }, 5000);
        return reply;
    }

    PtyBridge bridge;
    LibmodbusServer server{bridge.PathA()};
    LinkStack context;
    RecordingObserver layer{ThreadObserver::kServiceName};
};

std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
    return output;
}
}  // namespace

TEST_F(LinkAgainstLibmodbus, ReadsTenRegistersInOneRequest) {
    const MessageRecord reply = Exchange(MessageRecord::ReadRequest(1, 0x0100, 10));
    ASSERT_EQ(reply.function, 3u);
    ASSERT_EQ(reply.byteCount, 20);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(reply.Value(i), 1000 + 0x100 + i);
}

TEST_F(LinkAgainstLibmodbus, WritesARegister) {
    const MessageRecord reply = Exchange(MessageRecord::WriteRequest(1, 0x0042, 0x3700));
    ASSERT_EQ(reply.function, 6u);
    EXPECT_EQ(reply.Address(), 0x0042u);
    EXPECT_EQ(reply.Value(0), 0x3700);
    EXPECT_EQ(server.Register(0x42), 0x3700);
}

TEST_F(LinkAgainstLibmodbus, ReceivesTheServersExceptionReply) {
    const MessageRecord reply = Exchange(MessageRecord::ReadRequest(1, 0x0300, 1));
    EXPECT_EQ(reply.function, 0x83u);
    EXPECT_EQ(reply.data[0], MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    EXPECT_EQ(reply.Address(), 0x0300u);
}

// The window's parameter layer on our serial link against the libmodbus server: a read-all in blocks and
// one code per request give every row the same value, the server's; a block that takes in a register the
// server lacks (the gap, or past the end of its map) is read again one code at a time, so only the missing
// registers show the server's refusal.
class ParameterLayerAgainstLibmodbus : public ::testing::Test {
protected:
    static constexpr int kGap = 0x105;

    void SetUp() override {
        ASSERT_TRUE(server.connected);
        SerialPortMap::Instance().SetPortPath(kPort, bridge.PathB());
        context.StartExchange();
        context.modeWord.Set(CommParts::kModeNormal);
        auto recording = std::make_unique<RecordingParameterSink>();
        sink = recording.get();
        layer = std::make_unique<ParameterLayerThread>(
            ParameterLayerThread::Collaborators{context.Parts(), stations, std::move(recording)});
        context.exchangeThread->Attach(layer.get());
        layer->Start();
        context.serialCard->SetPort(kPort);
        context.serialCard->SetBaudRate(115200);
        context.timing.communicationTimeout = 300;
        ASSERT_TRUE(context.serialCard->Open());
    }
    void TearDown() override {
        context.exchangeThread->Detach(layer.get());
        layer->Stop();
        context.StopLinks();
    }

    struct Shown {
        std::map<uint32_t, int32_t> values;    // by register
        std::map<uint32_t, uint8_t> refusals;  // by register
        int requests = 0;
    };

    Shown ReadAll(const std::vector<uint32_t>& registers) {
        const std::size_t valuesBefore = sink->Values().size();
        const std::size_t refusalsBefore = sink->Refusals().size();
        ParameterOperation operation;
        for (uint32_t address : registers) operation.rows.push_back({{1, address}, std::nullopt});
        const uint64_t number = layer->StartOperation(operation);
        Shown shown;
        const auto ended = [&] {
            for (const ParameterOperationEnd& end : sink->Ends()) {
                if (end.operation == number) {
                    EXPECT_TRUE(end.unanswered.empty());
                    shown.requests = end.requests;
                    return true;
                }
            }
            return false;
        };
        if (!WaitFor(ended)) return shown;
        const auto values = sink->Values();
        for (std::size_t i = valuesBefore; i < values.size(); ++i)
            shown.values[values[i].row.registerAddress] = values[i].value;
        const auto refusals = sink->Refusals();
        for (std::size_t i = refusalsBefore; i < refusals.size(); ++i)
            shown.refusals[refusals[i].row.registerAddress] = refusals[i].exceptionCode;
        return shown;
    }

    PtyBridge bridge;
    LibmodbusServer server{bridge.PathA(), kGap};
    LinkStack context;
    StationList stations;
    RecordingParameterSink* sink = nullptr;
    std::unique_ptr<ParameterLayerThread> layer;
};

TEST_F(ParameterLayerAgainstLibmodbus, BlockAndSingleReadAllAgreeAndAMissingRegisterIsRefusedAlone) {
    std::vector<uint32_t> registers;
    for (uint32_t address = 0xF8; address < 0x10C; ++address) registers.push_back(address);
    for (uint32_t address = kRegisters - 6; address < kRegisters + 2; ++address) registers.push_back(address);

    context.timing.oneRequestPerCode = false;
    const Shown blocks = ReadAll(registers);
    context.timing.oneRequestPerCode = true;
    const Shown singles = ReadAll(registers);

    const std::map<uint32_t, uint8_t> missing = {{kGap, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS},
                                                 {kRegisters, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS},
                                                 {kRegisters + 1, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS}};
    EXPECT_EQ(blocks.refusals, missing);
    EXPECT_EQ(singles.refusals, missing);
    std::map<uint32_t, int32_t> expected;
    for (uint32_t address : registers) {
        if (missing.count(address) == 0) expected[address] = server.Register(static_cast<int>(address));
    }
    EXPECT_EQ(blocks.values, expected);
    EXPECT_EQ(singles.values, expected);
    // 20 + 8 codes: blocks of 10, 10 and 8, of which the second (the gap) and the third (the end of the
    // map) are read again one code at a time.
    EXPECT_EQ(singles.requests, static_cast<int>(registers.size()));
    EXPECT_EQ(blocks.requests, 3 + 10 + 8);
}

// The bytes of the trace lines of one direction ("->" or "<-"), one after the other.
std::vector<uint8_t> TracedBytes(const std::string& trace, const std::string& arrow) {
    static const std::regex kLine(R"(^ *[0-9]+\.[0-9]{3} +[0-9]+\.[0-9]{3} (->|<-) [0-9]+ .*?  ((?:[0-9A-F]{2} )*[0-9A-F]{2})(  \[.*\])?$)");
    std::vector<uint8_t> bytes;
    std::istringstream lines(trace);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (!std::regex_match(line, match, kLine) || match[1] != arrow) continue;
        std::istringstream hex(match[2].str());
        unsigned byte = 0;
        while (hex >> std::hex >> byte) bytes.push_back(static_cast<uint8_t>(byte));
    }
    return bytes;
}

// drivedesk-cli --trace against the libmodbus server: the frames it prints are the bytes that crossed the
// line, request and reply alike, and the traced meaning is the server's.
TEST(TraceAgainstLibmodbus, TracesExactlyTheBytesThatCrossedTheLine) {
    struct Case {
        std::vector<std::string> command;
        std::string meaning;
        int exitCode;
    };
    const std::vector<Case> cases{
        {{"read", "0x0100", "3"}, "<- 1 answer 1256 1257 1258", 0},
        {{"write", "0x0042", "77"}, "<- 1 echo 0x0042 = 77", 0},
        {{"read", "0x0300"}, "<- 1 exception 2: illegal data address", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.command[1]);
        PtyBridge bridge;
        LibmodbusServer server{bridge.PathA()};
        ASSERT_TRUE(server.connected);
        std::vector<std::string> argv{std::string(DRIVEDESK_BIN_DIR) + "/drivedesk-cli", "--port", bridge.PathB(),
                                      "--timeout", "300", "--trace"};
        argv.insert(argv.end(), c.command.begin(), c.command.end());
        ChildProcess cli(argv);
        cli.CloseInput();
        EXPECT_EQ(cli.Wait(), c.exitCode);
        const std::string trace = cli.Errors();
        EXPECT_NE(trace.find(c.meaning), std::string::npos) << trace;

        const std::vector<uint8_t> sent = TracedBytes(trace, "->");
        const std::vector<uint8_t> received = TracedBytes(trace, "<-");
        ASSERT_FALSE(sent.empty()) << trace;
        ASSERT_FALSE(received.empty()) << trace;
        // The reply has crossed once the trace shows it; the request long before.
        EXPECT_EQ(sent, bridge.FromB()) << trace;
        EXPECT_EQ(received, bridge.FromA()) << trace;
    }
}

TEST(SimulatorAgainstMbpoll, ReadsAndWritesHoldingRegisters) {
    SimulatedLine line(kPort, {}, {}, 19200);
    const std::string common = "mbpoll -m rtu -a 1 -b 19200 -P none -0 -1 -o 2 -t 4 ";
    const std::string device = line.pty.SlavePath();

    const std::string read = RunCommand(common + "-r 258 -c 2 " + device + " 2>&1");
    EXPECT_NE(read.find("[258]: \t258"), std::string::npos) << read;
    EXPECT_NE(read.find("[259]: \t259"), std::string::npos) << read;

    const std::string write = RunCommand(common + "-r 300 " + device + " 4321 2>&1");
    EXPECT_NE(write.find("Written 1 references"), std::string::npos) << write;
    uint16_t value = 0;
    line.drive.ReadRegisters(1, 300, 1, &value);
    EXPECT_EQ(value, 4321);

    const std::string refused = RunCommand(common + "-r 300 " + device + " 30001 2>&1");
    EXPECT_NE(refused.find("Illegal data value"), std::string::npos) << refused;
}
