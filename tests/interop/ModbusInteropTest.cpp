// Our serial link and simulator against independent Modbus implementations: a libmodbus RTU server
// answers our link, and the mbpoll master reads and writes the simulator.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "platform/SerialPortMap.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PtyBridge.h"
#include "tests/support/SimulatedLine.h"
#include "tests/support/TestObservers.h"

namespace {
constexpr int kPort = 8;
constexpr int kRegisters = 0x200;

// A libmodbus RTU server for station 1 with holding registers 0 to 0x1FF; reading beyond them gets the
// library's own exception reply.
class LibmodbusServer {
public:
    explicit LibmodbusServer(const std::string& path) {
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
            if (length > 0) modbus_reply(ctx, query, length, mapping);
        }
    }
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
