// drivedesk-cli against a peer that answers every request with the same broken frame.
#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedPeer.h"

namespace {
const std::string kBin = DRIVEDESK_BIN_DIR;
// Plain numbers, not the constants of cli/ExitCodes.h, so renumbering the tool's exit statuses
// makes these tests fail instead of following along.
constexpr int kExitException = 3;
constexpr int kExitNoAnswer = 4;

struct HostileCase {
    const char* name;
    std::vector<std::string> command;
    std::vector<uint8_t> answer;  // body; the check word is added
};

class CliHostilePeer : public ::testing::TestWithParam<HostileCase> {};

// The answers carry a correct check word and the station asked, so the tool has to turn them down
// for their length or byte count. The run must then end like one without an answer, with no
// register line printed.
TEST_P(CliHostilePeer, ReportsNoAnswerAndPrintsNoValue) {
    // Declared before peer because the script captures it by reference: locals are destroyed in
    // reverse order, so the frame outlives the peer that sends it.
    const std::vector<uint8_t> answer = ScriptedPeer::Framed(GetParam().answer);
    ScriptedPeer peer([&](int, const std::vector<uint8_t>&) {
        return std::vector<ScriptedPeer::Send>{{0, answer}};
    });
    std::vector<std::string> argv{
        kBin + "/drivedesk-cli", "--port", peer.Path(), "--timeout", "50", "--resend", "1", "--station", "1"};
    argv.insert(argv.end(), GetParam().command.begin(), GetParam().command.end());
    ChildProcess cli(argv);
    cli.CloseInput();
    const int code = cli.Wait();
    const std::string out = cli.RestOfOutput();
    EXPECT_EQ(code, kExitNoAnswer) << out << cli.Errors();
    EXPECT_EQ(out.find("0x0102 "), std::string::npos) << out;
    // Shows that a request reached the peer; exit status 4 alone would not prove that the tool was
    // given the broken frame.
    EXPECT_GE(peer.Requests(), 1);
}

// A byte count of 0 carries no register. A byte count of 4 carries two, here 7 and 8, where the
// command asked for one; neither may be taken as the answer.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliHostilePeer,
    ::testing::Values(HostileCase{"ReadAnsweredWithNoBytes", {"read", "0x0102"}, {0x01, 0x03, 0x00}},
                      HostileCase{"ReadOfOneAnsweredWithTwo",
                                  {"read", "0x0102"},
                                  {0x01, 0x03, 0x04, 0x00, 0x07, 0x00, 0x08}},
                      HostileCase{"DumpAnsweredWithNoBytes",
                                  {"--db", kBin + "/DataBase/DemoInverter.db", "dump"},
                                  {0x01, 0x03, 0x00}},
                      // Station and function with a valid check word (01 03 40 21): its byte count would
                      // be the check word's first byte.
                      HostileCase{"ReadAnsweredWithFourBytes", {"read", "0x0102"}, {0x01, 0x03}},
                      HostileCase{"DumpAnsweredWithFourBytes",
                                  {"--db", kBin + "/DataBase/DemoInverter.db", "dump"},
                                  {0x01, 0x03}},
                      HostileCase{"TraceOfAReadAnsweredWithFourBytes", {"--trace", "read", "0x0102"}, {0x01, 0x03}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// A drive that echoes every write with another value than the one written: the write is reported as a
// wrong echo with the value echoed, like a refusal, not as a write that got no answer.
std::vector<ScriptedPeer::Send> EchoOneMore(int, const std::vector<uint8_t>& request) {
    std::vector<uint8_t> body;
    if (request[1] == 0x03) {
        // Byte count 2, so one register holding 5, whatever address or number of registers was
        // asked for. The station byte comes from the request, which lets one peer play both source
        // and destination of a copy.
        body = {request[0], 0x03, 0x02, 0x00, 0x05};
    } else {
        // Bytes 2 and 3 are the register, 4 and 5 the value, high byte first. Writing 150 (00 96)
        // is echoed as 151 (00 97). The low byte is raised without carry: 255 (00 FF) would come
        // back as 0, still a wrong echo.
        body = {request[0], 0x06, request[2], request[3], request[4], static_cast<uint8_t>(request[5] + 1)};
    }
    return {{0, ScriptedPeer::Framed(body)}};
}

struct WrongEchoCase {
    const char* name;
    std::vector<std::string> command;
    std::string out;
    std::string err;  // a part of standard error
};

class CliWrongEcho : public ::testing::TestWithParam<WrongEchoCase> {};

TEST_P(CliWrongEcho, ReportsTheWrongEchoAsTheDrivesRefusal) {
    ScriptedPeer peer(EchoOneMore);
    // No --station here: each case gives its own, since a copy reads from station 3 and the plain
    // write goes to station 1. The database lets the copies name function codes.
    std::vector<std::string> argv{kBin + "/drivedesk-cli", "--port",  peer.Path(), "--timeout", "50",
                                  "--resend",             "1",       "--db",      kBin + "/DataBase/DemoServo.db"};
    argv.insert(argv.end(), GetParam().command.begin(), GetParam().command.end());
    ChildProcess cli(argv);
    cli.CloseInput();
    const int code = cli.Wait();
    const std::string out = cli.RestOfOutput();
    const std::string err = cli.Errors();
    EXPECT_EQ(code, kExitException) << out << err;
    EXPECT_EQ(out, GetParam().out) << err;
    EXPECT_NE(err.find(GetParam().err), std::string::npos) << err;
}

// In the copies station 3 reads as 5, the tool writes 5 to station 7 and gets 6 back, hence
// "echoed 6". The text summary leaves out rarer outcomes that did not occur, while the JSON lists
// them with 0.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliWrongEcho,
    ::testing::Values(WrongEchoCase{"Write", {"--station", "1", "write", "0x0102", "150"}, "", "wrong echo 151\n"},
                      WrongEchoCase{"Copy",
                                    {"--station", "3", "copy", "--to", "7", "--codes", "F01.00-F01.01"},
                                    "station 7: written 0, refused 0, no answer 0, not sent 0, mismatch 0, "
                                    "wrong echo 2\n"
                                    "station 7  F01.00  Position loop gain 1  wrong echo (echoed 6)\n"
                                    "station 7  F01.01  Speed loop gain 1  wrong echo (echoed 6)\n",
                                    ""},
                      WrongEchoCase{"CopyAsJson",
                                    {"--station", "3", "copy", "--to", "7", "--codes", "F01.00", "--format",
                                     "json"},
                                    "{\"source\":3,\"codes\":1,\"destinations\":[{\"station\":7,\"written\":0,"
                                    "\"refused\":0,\"noAnswer\":0,\"notSent\":0,\"mismatch\":0,"
                                    "\"notConfirmed\":0,\"wrongEcho\":1,\"linkLost\":0,\"failures\":[{\"code\":"
                                    "\"F01.00\",\"outcome\":\"wrong echo\",\"echoed\":6}]}]}\n",
                                    ""}),
    [](const ::testing::TestParamInfo<WrongEchoCase>& info) { return std::string(info.param.name); });

// The link reports a reply from a station no drive can have; the tool prints what the link said.
TEST(CliLinkErrors, AReplyFromAnImpossibleStationIsPrintedOnStandardError) {
    // 0xF8 is station 248, one above 247, the highest address Modbus gives to a single device. The
    // rest is a well-formed answer carrying the value 7.
    const std::vector<uint8_t> answer = ScriptedPeer::Framed({0xF8, 0x03, 0x02, 0x00, 0x07});
    ScriptedPeer peer([&](int, const std::vector<uint8_t>&) {
        return std::vector<ScriptedPeer::Send>{{0, answer}};
    });
    ChildProcess cli({kBin + "/drivedesk-cli", "--port", peer.Path(), "--timeout", "50", "--resend", "0",
                      "--station", "1", "read", "0x0102"});
    cli.CloseInput();
    const int code = cli.Wait();
    const std::string out = cli.RestOfOutput();
    EXPECT_NE(code, 0) << out;
    EXPECT_EQ(out.find("0x0102 "), std::string::npos) << out;
    EXPECT_NE(cli.Errors().find("Err: ERR_MACADDR\n"), std::string::npos) << cli.Errors();
}
}  // namespace
