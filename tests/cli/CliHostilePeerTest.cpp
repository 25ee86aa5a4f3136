// drivedesk-cli against a peer that answers every request with the same broken frame.
#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedPeer.h"

namespace {
const std::string kBin = DRIVEDESK_BIN_DIR;
constexpr int kExitNoAnswer = 4;

struct HostileCase {
    const char* name;
    std::vector<std::string> command;
    std::vector<uint8_t> answer;  // body; the check word is added
};

class CliHostilePeer : public ::testing::TestWithParam<HostileCase> {};

TEST_P(CliHostilePeer, ReportsNoAnswerAndPrintsNoValue) {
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
    EXPECT_GE(peer.Requests(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliHostilePeer,
    ::testing::Values(HostileCase{"ReadAnsweredWithNoBytes", {"read", "0x0102"}, {0x01, 0x03, 0x00}},
                      HostileCase{"ReadOfOneAnsweredWithTwo",
                                  {"read", "0x0102"},
                                  {0x01, 0x03, 0x04, 0x00, 0x07, 0x00, 0x08}},
                      HostileCase{"WriteEchoedWithAnotherValue",
                                  {"write", "0x0102", "150"},
                                  {0x01, 0x06, 0x01, 0x02, 0x00, 0x97}},
                      HostileCase{"DumpAnsweredWithNoBytes",
                                  {"--db", kBin + "/DataBase/DemoInverter.db", "dump"},
                                  {0x01, 0x03, 0x00}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// The link reports a reply from a station no drive can have; the tool prints what the link said.
TEST(CliLinkErrors, AReplyFromAnImpossibleStationIsPrintedOnStandardError) {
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
