#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"

namespace {

struct LineCase {
    const char* name;
    SerialLineSettings settings;
    tcflag_t flags;  // character size, parity and stop flags the line must carry
    int bitsPerCharacter;
};

class SerialLineOpen : public ::testing::TestWithParam<LineCase> {};

TEST_P(SerialLineOpen, AsksForExactlyTheRequestedCharacterFormat) {
    const LineCase& c = GetParam();
    unsigned int flags = 0;
    std::string error;
    ASSERT_TRUE(SerialLineFlags(c.settings, flags, error)) << error;
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(BitsPerCharacter(c.settings), c.bitsPerCharacter);
    // A pseudo-terminal has no character format of its own and opens with any of them.
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid()) << pty.Error();
    const int fd = OpenSerialLine(pty.SlavePath(), c.settings, error);
    EXPECT_GE(fd, 0) << error;
    if (fd >= 0) close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SerialLineOpen,
    ::testing::Values(LineCase{"EightNoneOne", {9600, 'N', 8, 1}, CS8, 10},
                      LineCase{"SixDataBits", {9600, 'N', 6, 1}, CS6, 8},
                      LineCase{"SevenEvenTwo", {19200, 'E', 7, 2}, CS7 | PARENB | CSTOPB, 11},
                      LineCase{"OddParity", {9600, 'O', 8, 1}, CS8 | PARENB | PARODD, 11},
                      LineCase{"MarkParity", {9600, 'M', 8, 1}, CS8 | PARENB | CMSPAR | PARODD, 11},
                      LineCase{"SpaceParity", {9600, 'S', 6, 2}, CS6 | PARENB | CMSPAR | CSTOPB, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialLine, RefusesSettingsNoLineHasOrTheDeviceDoesNotKeep) {
    // /dev/null takes no line settings at all: refused with a reason, not opened as something else.
    std::string reason;
    EXPECT_EQ(OpenSerialLine("/dev/null", SerialLineSettings{9600, 'M', 6, 1}, reason), -1);
    EXPECT_FALSE(reason.empty());
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid()) << pty.Error();
    for (const SerialLineSettings& settings :
         {SerialLineSettings{9600, 'X', 8, 1}, SerialLineSettings{9600, 'N', 5, 1},
          SerialLineSettings{9600, 'N', 8, 3}, SerialLineSettings{14400, 'N', 8, 1}}) {
        std::string error;
        EXPECT_EQ(OpenSerialLine(pty.SlavePath(), settings, error), -1);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
