// The one file writer against the folder it writes into: permissions kept, neighbours untouched, no
// leftovers, and a failed write that leaves the old file.
#include <gtest/gtest.h>

#include <string>

#include "FileWriterCases.h"
#include "files/AtomicFile.h"

namespace {

using file_writer_cases::WriterCase;

// A document of a few kilobytes that differs by seed, so the limit case fails part way through.
std::string Document(int seed) {
    std::string text;
    for (int line = 0; line < 2000; ++line) text += "line " + std::to_string(line * seed) + "\r\n";
    return text;
}

class AtomicFileWriter : public testing::TestWithParam<WriterCase> {};

TEST_P(AtomicFileWriter, ReplacesTheTargetAndNothingElse) {
    file_writer_cases::RunWriterCase(
        GetParam(),
        [](const std::string& path, int seed, std::string& error) {
            return WriteFileAtomically(path, Document(seed), &error);
        },
        1, 3, 4096);
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicFileWriter, testing::ValuesIn(file_writer_cases::WriterCases()),
                         file_writer_cases::CaseName);

TEST(AtomicFileWriterErrors, MissingFolderIsRefusedWithTheTargetNamed) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically("/tmp/drivedesk-no-such-folder/out.csv", "a\r\n", &error));
    EXPECT_NE(error.find("/tmp/drivedesk-no-such-folder/out.csv"), std::string::npos) << error;
}

}  // namespace
