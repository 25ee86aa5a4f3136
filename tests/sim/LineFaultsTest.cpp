// The line faults of the simulator as a master on the pseudo-terminal sees them: repeated answers, a twin
// drive, answers naming another station, drives that refuse or shorten block reads, noise and another
// master's exchanges. Each case starts from the switches as they are spelled on the command line.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"
#include "protocol/ModbusRtu.h"
#include "sim/PlainRegisterMap.h"
#include "sim/SerialServer.h"
#include "sim/SimOptions.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(10);  // only ever reached when something is missing
constexpr double kToleranceMs = 2.0;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool HoldsAFrameAnywhere(const std::vector<uint8_t>& bytes) {
    for (size_t from = 0; from < bytes.size(); ++from) {
        for (size_t end = from + 3; end <= bytes.size(); ++end) {
            if (ModbusRtu::HasValidCrc(bytes.data() + from, end - from)) return true;
        }
    }
    return false;
}

struct Frame {
    std::vector<uint8_t> bytes;
    Clock::time_point at;  // when its first byte arrived
};

// drivedesk-sim's serial front end on a pseudo-terminal, set up from command-line words, and a master
// on the other end that keeps every byte with the time it arrived.
class LineUnderFaults {
public:
    explicit LineUnderFaults(std::vector<std::string> words) {
        words.insert(words.begin(), "drivedesk-sim");
        words.emplace_back("--serial");
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        parsed = options.Parse(static_cast<int>(argv.size()), argv.data(), error);
        if (!parsed) return;
        drive = std::make_unique<SimulatedDrive>(
            options.stations, [] { return std::make_unique<PlainRegisterMap>(0, 30000); });
        drive->SetFaults(options.faults);
        SerialServer::Options serverOptions;
        serverOptions.line.baudRate = 115200;
        server = std::make_unique<SerialServer>(pty.MasterFd(), *drive, serverOptions);
        serving = std::thread([this] { server->Serve(); });
        fd = OpenSerialLine(pty.SlavePath(), SerialLineSettings{115200}, error);
    }
    ~LineUnderFaults() {
        if (server) server->Stop();
        if (serving.joinable()) serving.join();
        if (fd >= 0) close(fd);
    }
    bool Ready() const { return parsed && fd >= 0; }

    void Send(uint8_t station, uint8_t function, uint16_t address, uint16_t word) {
        ModbusRtu::RequestFields fields;
        fields.station = station;
        fields.function = function;
        fields.address = address;
        fields.word = word;
        const auto body = ModbusRtu::RequestBody(fields);
        std::vector<uint8_t> request(body.begin(), body.end());
        ModbusRtu::AppendCrc(request);
        sentAt = Clock::now();
        WriteAll(fd, request.data(), request.size());
    }
    // Reads until `enough` holds for the bytes so far or the deadline passes; false on the deadline.
    template <typename Enough>
    bool ReadUntil(Enough enough) {
        const auto deadline = Clock::now() + kDeadline;
        while (!enough()) {
            if (Clock::now() >= deadline) return false;
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 20) <= 0) continue;
            uint8_t chunk[512];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n > 0) chunks.push_back({std::vector<uint8_t>(chunk, chunk + n), Clock::now()});
        }
        return true;
    }
    size_t BytesSeen() const {
        size_t total = 0;
        for (const Frame& chunk : chunks) total += chunk.bytes.size();
        return total;
    }
    // Everything received, cut into answer frames by their own headers, each timed by the chunk its
    // first byte came in.
    std::vector<Frame> Frames() const {
        std::vector<Frame> frames;
        Frame current;
        for (const Frame& chunk : chunks) {
            for (uint8_t byte : chunk.bytes) {
                if (current.bytes.empty()) current.at = chunk.at;
                current.bytes.push_back(byte);
                const size_t expected = ModbusRtu::ExpectedReplyLength(current.bytes.data(), current.bytes.size());
                if (expected != 0 && current.bytes.size() >= expected) {
                    frames.push_back(current);
                    current.bytes.clear();
                }
            }
        }
        return frames;
    }

    SimOptions options;
    bool parsed = false;
    std::string error;
    std::vector<Frame> chunks;
    Clock::time_point sentAt;

private:
    PseudoTerminal pty;
    std::unique_ptr<SimulatedDrive> drive;
    std::unique_ptr<SerialServer> server;
    std::thread serving;
    int fd = -1;
};

// What one frame on the line must be.
struct Expected {
    int station;
    int function;
    std::vector<uint16_t> values;  // the registers of a read answer, or the value of a write echo
    // At least this long after the request it answers (0: not checked): a repeat comes MS after the
    // first answer, so no earlier than MS after the request. Timed from the request, which the test
    // sends itself, since the moment a busy machine notices the first answer comes late.
    int minAfterRequestMs;
};
struct Exchange {
    int station;
    int function;
    uint16_t address;
    uint16_t word;  // register count or written value
    std::vector<Expected> frames;
};
struct AnswerCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<Exchange> exchanges;
};

constexpr int kRead = FunctionCode::kReadRegisters;
constexpr int kWrite = FunctionCode::kWriteRegister;

class AnswerFaults : public ::testing::TestWithParam<AnswerCase> {};
}  // namespace

// The exchanges go one after another, each once the frames it should bring are in; a last read of
// station 1 closes the run, so that a frame too many shows before its answer.
TEST_P(AnswerFaults, MasterSeesExactlyTheFramesTheSwitchPromises) {
    const AnswerCase& c = GetParam();
    LineUnderFaults line(c.options);
    ASSERT_TRUE(line.Ready()) << line.error;
    std::vector<Expected> expected;
    std::vector<Clock::time_point> requestOf;  // of each expected frame
    for (const Exchange& exchange : c.exchanges) {
        expected.insert(expected.end(), exchange.frames.begin(), exchange.frames.end());
        line.Send(static_cast<uint8_t>(exchange.station), static_cast<uint8_t>(exchange.function),
                  exchange.address, exchange.word);
        requestOf.insert(requestOf.end(), exchange.frames.size(), line.sentAt);
        if (exchange.frames.empty()) continue;  // its silence shows when the next answer comes first
        ASSERT_TRUE(line.ReadUntil([&] { return line.Frames().size() >= expected.size(); }))
            << "frames seen: " << line.Frames().size() << " of " << expected.size();
    }
    line.Send(1, kRead, 0x0001, 1);
    expected.push_back({line.options.faults.answerAs.count(1) ? line.options.faults.answerAs.at(1) : 1, kRead,
                        {1}, 0});
    ASSERT_TRUE(line.ReadUntil([&] { return line.Frames().size() >= expected.size(); }));

    const std::vector<Frame> frames = line.Frames();
    ASSERT_GE(frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::vector<uint8_t>& bytes = frames[i].bytes;
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_TRUE(ModbusRtu::HasValidCrc(bytes.data(), bytes.size()));
        EXPECT_EQ(bytes[0], expected[i].station);
        ASSERT_EQ(bytes[1], expected[i].function);
        std::vector<uint16_t> values;
        if (bytes[1] == kRead) {
            for (size_t at = 3; at + 1 + ModbusRtu::kCrcLength < bytes.size() + 1; at += 2)
                values.push_back(static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]));
        } else {
            values.push_back(static_cast<uint16_t>((bytes[4] << 8) | bytes[5]));
        }
        EXPECT_EQ(values, expected[i].values);
        if (expected[i].minAfterRequestMs > 0) {
            EXPECT_GE(MsBetween(requestOf[i], frames[i].at), expected[i].minAfterRequestMs - kToleranceMs);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, AnswerFaults,
    ::testing::Values(
        AnswerCase{"AnswerTwice",
                   {"--answer-twice", "30"},
                   {{1, kRead, 0x0102, 2, {{1, kRead, {258, 259}, 0}, {1, kRead, {258, 259}, 30}}},
                    {1, kWrite, 0x0102, 7, {{1, kWrite, {7}, 0}, {1, kWrite, {7}, 30}}}}},
        // Counted on the whole line: the second answer, whichever station gave it.
        AnswerCase{"AnswerTwiceAtTheSecondAnswer",
                   {"--stations", "1,2", "--answer-twice-at", "2=40"},
                   {{1, kRead, 0x0102, 1, {{1, kRead, {258}, 0}}},
                    {2, kRead, 0x0103, 1, {{2, kRead, {259}, 0}, {2, kRead, {259}, 40}}},
                    {1, kRead, 0x0104, 1, {{1, kRead, {260}, 0}}}}},
        AnswerCase{"AnswerTwiceAtCountsTheFaultStationsOwnAnswers",
                   {"--stations", "1,2", "--fault-station", "2", "--answer-twice-at", "1=25"},
                   {{1, kRead, 0x0102, 1, {{1, kRead, {258}, 0}}},
                    {2, kRead, 0x0102, 1, {{2, kRead, {258}, 0}, {2, kRead, {258}, 25}}},
                    {2, kRead, 0x0102, 1, {{2, kRead, {258}, 0}}}}},
        // Only the first read that starts at the register, once; a read that merely covers it is not one.
        AnswerCase{"AnswerTwiceRegisterOnce",
                   {"--answer-twice-register", "0x0110=30"},
                   {{1, kRead, 0x010F, 2, {{1, kRead, {271, 272}, 0}}},
                    {1, kRead, 0x0110, 3, {{1, kRead, {272, 273, 274}, 0}, {1, kRead, {272, 273, 274}, 30}}},
                    {1, kRead, 0x0110, 3, {{1, kRead, {272, 273, 274}, 0}}}}},
        AnswerCase{"AnswerTwiceRegisterDecimalOfOneStation",
                   {"--stations", "1,2", "--fault-station", "2", "--answer-twice-register", "272=20"},
                   {{1, kRead, 0x0110, 1, {{1, kRead, {272}, 0}}},
                    {2, kRead, 0x0110, 1, {{2, kRead, {272}, 0}, {2, kRead, {272}, 20}}}}},
        AnswerCase{"AnswerTwiceOfOneStation",
                   {"--stations", "1,2", "--fault-station", "2", "--answer-twice", "20"},
                   {{1, kRead, 0x0102, 1, {{1, kRead, {258}, 0}}},
                    {2, kRead, 0x0102, 1, {{2, kRead, {258}, 0}, {2, kRead, {258}, 20}}},
                    {1, kRead, 0x0103, 1, {{1, kRead, {259}, 0}}}}},
        // The twin reads one more in every register and takes the same writes.
        AnswerCase{"TwinStation",
                   {"--stations", "1,2", "--twin-station", "2=10"},
                   {{2, kRead, 0x0102, 2, {{2, kRead, {258, 259}, 0}, {2, kRead, {259, 260}, 10}}},
                    {2, kWrite, 0x0102, 500, {{2, kWrite, {500}, 0}, {2, kWrite, {500}, 10}}},
                    {2, kRead, 0x0102, 1, {{2, kRead, {500}, 0}, {2, kRead, {501}, 10}}},
                    {1, kRead, 0x0102, 1, {{1, kRead, {258}, 0}}}}},
        AnswerCase{"TwinStationAnswersThreeMsLateByDefault",
                   {"--twin-station", "1"},
                   {{1, kRead, 0x0200, 1, {{1, kRead, {512}, 0}, {1, kRead, {513}, 3}}}}},
        AnswerCase{"AnswerAsAnotherStation",
                   {"--stations", "1,2", "--answer-as", "2=7"},
                   {{2, kRead, 0x0102, 1, {{7, kRead, {258}, 0}}}, {1, kRead, 0x0102, 1, {{1, kRead, {258}, 0}}}}},
        // Silence on a block read, which the next answer proves by coming first.
        AnswerCase{"NoBlockReads",
                   {"--stations", "1,2", "--no-block-reads", "2"},
                   {{2, kRead, 0x0102, 4, {}},
                    {2, kRead, 0x0102, 1, {{2, kRead, {258}, 0}}},
                    {1, kRead, 0x0102, 4, {{1, kRead, {258, 259, 260, 261}, 0}}}}},
        AnswerCase{"ShortBlockAnswers",
                   {"--stations", "1,2", "--short-block-answers", "1"},
                   {{1, kRead, 0x0102, 4, {{1, kRead, {258}, 0}}},
                    {1, kRead, 0x0105, 1, {{1, kRead, {261}, 0}}},
                    {2, kRead, 0x0102, 2, {{2, kRead, {258, 259}, 0}}}}}),
    [](const auto& info) { return info.param.name; });

namespace {
struct NoiseCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<int> stations;  // a read of each in turn
    std::vector<int> noiseAfter;  // bytes of noise after each read's answer
    int noiseMs;                // how long after its request the noise comes
};
class NoiseFaults : public ::testing::TestWithParam<NoiseCase> {};
}  // namespace

TEST_P(NoiseFaults, NoiseComesWhenToldAndIsNeverAFrame) {
    const NoiseCase& c = GetParam();
    LineUnderFaults line(c.options);
    ASSERT_TRUE(line.Ready()) << line.error;
    constexpr size_t kAnswer = 7;
    for (size_t i = 0; i < c.stations.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        line.chunks.clear();
        line.Send(static_cast<uint8_t>(c.stations[i]), kRead, 0x0102, 1);
        const Clock::time_point sent = line.sentAt;
        const auto noise = static_cast<size_t>(c.noiseAfter[i]);
        ASSERT_TRUE(line.ReadUntil([&] { return line.BytesSeen() >= kAnswer + noise; }));
        // A closing read: nothing more than promised may come before its answer.
        line.Send(static_cast<uint8_t>(c.stations[i]), kRead, 0x0001, 1);
        ASSERT_TRUE(line.ReadUntil([&] { return line.BytesSeen() >= kAnswer + noise + kAnswer; }));
        std::vector<uint8_t> all;
        std::vector<uint8_t> noiseBytes;
        for (const Frame& chunk : line.chunks) {
            if (all.size() >= kAnswer && all.size() < kAnswer + noise) {
                EXPECT_GE(MsBetween(sent, chunk.at), c.noiseMs - kToleranceMs);
            }
            all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
        }
        ASSERT_EQ(all.size(), kAnswer + noise + kAnswer);
        EXPECT_TRUE(ModbusRtu::HasValidCrc(all.data(), kAnswer)) << "the answer came whole before the noise";
        noiseBytes.assign(all.begin() + kAnswer, all.end() - kAnswer);
        EXPECT_FALSE(HoldsAFrameAnywhere(noiseBytes));
        EXPECT_TRUE(ModbusRtu::HasValidCrc(all.data() + kAnswer + noise, kAnswer));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, NoiseFaults,
    ::testing::Values(NoiseCase{"AfterTheThirdRequest", {"--noise-at", "3=30:64"}, {1, 1}, {0, 64}, 30},
                      // The closing reads count too: requests 1 and 3 are the reads that are not closing ones.
                      NoiseCase{"SeveralBursts", {"--noise-at", "1=20:1,3=25:17"}, {1, 1}, {1, 17}, 20},
                      NoiseCase{"OfOneStation",
                                {"--stations", "1,2", "--fault-station", "2", "--noise-at", "1=20:10"},
                                {1, 2},
                                {0, 10},
                                20}),
    [](const auto& info) { return info.param.name; });

TEST(NoiseFaults, NoiseHidingAFrameIsRecognised) {
    std::vector<uint8_t> frame{1, 3, 2, 0x01, 0x02};
    ModbusRtu::AppendCrc(frame);
    for (size_t at : {size_t{0}, size_t{5}}) {
        std::vector<uint8_t> bytes{0x11, 0x22, 0x33, 0x44, 0x55};
        bytes.insert(bytes.begin() + static_cast<long>(at), frame.begin(), frame.end());
        EXPECT_TRUE(SerialServer::HoldsAFrame(bytes)) << "frame at " << at;
    }
    EXPECT_FALSE(SerialServer::HoldsAFrame({0x11, 0x22}));
}

namespace {
// Noise bursts until `count` chunks came; each chunk with the time it came.
std::vector<Frame> Bursts(const std::vector<std::string>& options, size_t count) {
    LineUnderFaults line(options);
    EXPECT_TRUE(line.Ready()) << line.error;
    if (!line.Ready()) return {};
    EXPECT_TRUE(line.ReadUntil([&] { return line.chunks.size() >= count; }));
    return line.chunks;
}
std::vector<uint8_t> Joined(const std::vector<Frame>& chunks, size_t limit) {
    std::vector<uint8_t> bytes;
    for (const Frame& chunk : chunks) bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    bytes.resize(std::min(bytes.size(), limit));
    return bytes;
}
}  // namespace

// Bursts 40 ms apart on average: short ones that never hold a frame, as many bytes for the same seed.
TEST(NoiseBursts, RandomShortBurstsThatTheSeedRepeats) {
    constexpr size_t kBursts = 15;
    const auto first = Bursts({"--noise-bursts", "40", "--seed", "7"}, kBursts);
    const auto again = Bursts({"--noise-bursts", "40", "--seed", "7"}, kBursts);
    const auto other = Bursts({"--noise-bursts", "40", "--seed", "8"}, kBursts);
    ASSERT_GE(first.size(), kBursts);
    ASSERT_GE(again.size(), kBursts);
    ASSERT_GE(other.size(), kBursts);
    for (const Frame& chunk : first) {
        if (chunk.bytes.size() <= 30) {
            EXPECT_FALSE(HoldsAFrameAnywhere(chunk.bytes));
        }
    }
    const size_t common = std::min(Joined(first, 1000).size(), Joined(again, 1000).size());
    EXPECT_GE(common, kBursts);
    EXPECT_EQ(Joined(first, common), Joined(again, common));
    EXPECT_NE(Joined(first, common), Joined(other, common));
    const double meanMs = MsBetween(first.front().at, first.back().at) / static_cast<double>(first.size() - 1);
    EXPECT_GE(meanMs, 10.0) << "bursts come apart, not in one piece";
}

namespace {
struct OtherMasterCase {
    const char* name;
    std::vector<std::string> options;
    int station;
    int everyMs;
};
class OtherMaster : public ::testing::TestWithParam<OtherMasterCase> {};
}  // namespace

// The other master's request and its station's answer, again and again, each exchange a period apart.
TEST_P(OtherMaster, ReadsItsStationWhileTheLineIsQuiet) {
    const OtherMasterCase& c = GetParam();
    LineUnderFaults line(c.options);
    ASSERT_TRUE(line.Ready()) << line.error;
    constexpr size_t kRequest = 8;
    constexpr size_t kAnswer = 7;
    constexpr size_t kExchanges = 3;
    ASSERT_TRUE(line.ReadUntil([&] { return line.BytesSeen() >= kExchanges * (kRequest + kAnswer); }));
    std::vector<Frame> frames;
    Frame current;
    for (const Frame& chunk : line.chunks) {
        for (uint8_t byte : chunk.bytes) {
            if (current.bytes.empty()) current.at = chunk.at;
            current.bytes.push_back(byte);
            if (current.bytes.size() == (frames.size() % 2 == 0 ? kRequest : kAnswer)) {
                frames.push_back(current);
                current.bytes.clear();
            }
        }
    }
    ASSERT_GE(frames.size(), 2 * kExchanges);
    for (size_t i = 0; i < 2 * kExchanges; ++i) {
        const std::vector<uint8_t>& bytes = frames[i].bytes;
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_TRUE(ModbusRtu::HasValidCrc(bytes.data(), bytes.size()));
        EXPECT_EQ(bytes[0], c.station);
        EXPECT_EQ(bytes[1], kRead);
        if (i % 2 == 0) {
            EXPECT_EQ(ModbusRtu::ReadRequestFields(bytes.data()).word, 1) << "a read of one register";
            EXPECT_EQ(bytes.size(), kRequest);
        } else {
            EXPECT_EQ(bytes[2], 2) << "its answer holds one register";
        }
    }
    // Over the periods as a whole, since a busy test may notice the first request a little late.
    const double periods = static_cast<double>(kExchanges - 1);
    EXPECT_GE(MsBetween(frames[0].at, frames[2 * (kExchanges - 1)].at), periods * c.everyMs - 5.0);
}

INSTANTIATE_TEST_SUITE_P(Switches, OtherMaster,
                         ::testing::Values(OtherMasterCase{"DefaultStation", {"--other-master", "40"}, 231, 40},
                                           OtherMasterCase{"ChosenStation",
                                                           {"--other-master", "30", "--other-master-station", "9"},
                                                           9,
                                                           30}),
                         [](const auto& info) { return info.param.name; });

TEST(LineFaultOptions, RefusesWhatCannotBe) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--answer-twice", "x"},
             {"--answer-twice-at", "0=10"},
             {"--answer-twice-at", "3"},
             {"--answer-twice-register", "0x10000=5"},
             {"--noise-at", "2=30"},
             {"--noise-at", "2=30:65"},
             {"--noise-at", "2=30:0"},
             {"--noise-bursts", "0"},
             {"--seed", "-"},
             {"--other-master-station", "248"},
             {"--twin-station", "248"},
             {"--twin-station", "2=x"},
             {"--no-block-reads", "0"},
             {"--short-block-answers", ""},
             {"--answer-as", "1"},
             {"--answer-as", "1=256"}}) {
        std::vector<std::string> argv{"drivedesk-sim"};
        argv.insert(argv.end(), words.begin(), words.end());
        std::vector<char*> pointers;
        for (std::string& word : argv) pointers.push_back(word.data());
        SimOptions options;
        std::string error;
        EXPECT_FALSE(options.Parse(static_cast<int>(pointers.size()), pointers.data(), error)) << words[1];
        EXPECT_EQ(error, "bad " + words[0]) << words[1];
    }
}
