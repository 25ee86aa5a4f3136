/*
 * Checks how serial settings become termios flags, which settings and devices are refused, and
 * what the user is told when access is denied. Accepted formats are opened on a pseudo-terminal,
 * so no hardware is needed. The access tests pass the error number in directly instead of
 * provoking a real refusal, which makes them independent of the rights of the user running them.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"

namespace {

struct LineCase {
    // Becomes part of the test name, so it must be unique and made of letters and digits.
    const char* name;
    SerialLineSettings settings;
    tcflag_t flags;  // character size, parity and stop flags the line must carry
    // Counts the start bit too: 7 data bits with even parity and 2 stop bits make 1 + 7 + 1 + 2 =
    // 11.
    int bitsPerCharacter;
};

class SerialLineOpen : public ::testing::TestWithParam<LineCase> {};

TEST_P(SerialLineOpen, AsksForExactlyTheRequestedCharacterFormat) {
    const LineCase& c = GetParam();
    unsigned int flags = 0;
    std::string error;
    ASSERT_TRUE(SerialLineFlags(c.settings, flags, error)) << error;
    // Compares the whole value, so a stray extra flag fails as well as a missing one.
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(BitsPerCharacter(c.settings), c.bitsPerCharacter);
    // A pseudo-terminal has no character format of its own and opens with any of them.
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid()) << pty.Error();
    const int fd = OpenSerialLine(pty.SlavePath(), c.settings, error);
    EXPECT_GE(fd, 0) << error;
    // EXPECT_GE lets the test go on after a failed open, so the descriptor is checked before it is
    // closed.
    if (fd >= 0) close(fd);
}

// Mark and space parity both use CMSPAR; PARODD is what tells them apart, set for mark and clear
// for space.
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
    // Each entry has one unusable value: the parity letter, 5 data bits, 3 stop bits, and the rate
    // 14400.
    for (const SerialLineSettings& settings :
         {SerialLineSettings{9600, 'X', 8, 1}, SerialLineSettings{9600, 'N', 5, 1},
          SerialLineSettings{9600, 'N', 8, 3}, SerialLineSettings{14400, 'N', 8, 1}}) {
        // Declared inside the loop so that a reason left from the previous entry cannot satisfy
        // the check.
        std::string error;
        EXPECT_EQ(OpenSerialLine(pty.SlavePath(), settings, error), -1);
        EXPECT_FALSE(error.empty());
    }
}

TEST(SerialLine, RefusedAccessNamesTheGroupThatGrantsIt) {
    // A node without a group of its own, or none at all: Debian's serial group.
    const std::string gone = (std::filesystem::temp_directory_path() / "drivedesk-no-such-tty").string();
    const std::string refused = SerialOpenFailure(gone, EACCES);
    EXPECT_NE(refused.find(gone), std::string::npos) << refused;
    EXPECT_NE(refused.find(std::strerror(EACCES)), std::string::npos) << refused;
    EXPECT_NE(refused.find("group dialout"), std::string::npos) << refused;
    EXPECT_NE(SerialOpenFailure(gone, EPERM).find("group dialout"), std::string::npos);

    // Any other reason is the system's alone.
    const std::string missing = SerialOpenFailure(gone, ENOENT);
    EXPECT_NE(missing.find(std::strerror(ENOENT)), std::string::npos) << missing;
    EXPECT_EQ(missing.find("group"), std::string::npos) << missing;
}

TEST(SerialLine, RefusedAccessNamesTheGroupOfTheDeviceNode) {
    const group* tty = getgrnam("tty");
    if (tty == nullptr) GTEST_SKIP() << "no group tty on this machine";
    // Copied at once, because getgrnam returns storage that a later group lookup may overwrite.
    const gid_t ttyGroup = tty->gr_gid;
    const std::filesystem::path node =
        std::filesystem::temp_directory_path() / ("drivedesk-tty-node-" + std::to_string(getpid()));
    // The temporary stream closes at the end of the statement, so the file exists before its group
    // is changed.
    std::ofstream(node).put('\n');
    // An owner of -1 leaves the owner as it is. Giving a file to a group needs membership or
    // privilege, hence the skip.
    if (chown(node.c_str(), static_cast<uid_t>(-1), ttyGroup) != 0) {
        std::filesystem::remove(node);
        GTEST_SKIP() << "cannot give a file the group tty: " << std::strerror(errno);
    }
    EXPECT_EQ(SerialAccessGroup(node.string()), "tty");
    const std::string refused = SerialOpenFailure(node.string(), EACCES);
    EXPECT_NE(refused.find("group tty"), std::string::npos) << refused;
    std::filesystem::remove(node);
}

}  // namespace
