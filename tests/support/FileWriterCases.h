#pragma once

// What every file the system writes must hold to, as a table any writer can be run against: an existing
// target keeps its permissions, names already lying beside the target (the old fixed ".part" name as a
// symlink to someone else's file, an unrelated ".part" file) are neither followed nor touched, nothing is
// left behind, and a write that fails leaves the old file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace file_writer_cases {

namespace fs = std::filesystem;

// Writes the document that `seed` names to path; true when the writer reports success.
using Writer = std::function<bool(const std::string& path, int seed, std::string& error)>;

enum class Planted { kNothing, kSymlinkToVictim, kUnrelatedFile };

struct WriterCase {
    const char* name;
    bool targetExists;
    mode_t targetMode;     // of the existing target, and the mode expected after a good write
    Planted planted;       // what lies beside the target under the name "<target>.part"
    bool writeFails;       // the file size limit stops the write part way
};

inline std::vector<WriterCase> WriterCases() {
    return {
        {"Private0600FileStaysPrivate", true, 0600, Planted::kNothing, false},
        {"Group0640FileKeepsItsMode", true, 0640, Planted::kNothing, false},
        {"NewFileGetsTheUsualMode", false, 0644, Planted::kNothing, false},
        {"SymlinkAtPartNameIsNotFollowed", true, 0600, Planted::kSymlinkToVictim, false},
        {"UnrelatedPartFileIsUntouched", true, 0644, Planted::kUnrelatedFile, false},
        {"FailedWriteLeavesTheOldFile", true, 0600, Planted::kUnrelatedFile, true},
    };
}

inline std::string CaseName(const testing::TestParamInfo<WriterCase>& info) {
    return info.param.name;
}

inline std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Lowers the file size limit for the time of one write, so that the write itself fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit lowered = previous;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    sighandler_t previousHandler{};
};

// Runs one case against a writer. seedOld and seedNew name two documents the writer makes; the new one
// must be larger than failLimit bytes so that the lowered limit stops it.
inline void RunWriterCase(const WriterCase& c, const Writer& write, int seedOld, int seedNew, rlim_t failLimit) {
    char pattern[] = "/tmp/drivedesk-writer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder(pattern);
    const fs::path target = folder / "out.file";
    const fs::path part = folder / "out.file.part";
    const fs::path victim = folder / "victim.txt";
    const std::string victimBytes = "someone else's file\r\n";
    const std::string partBytes = "an unrelated download in progress\r\n";
    Spit(victim, victimBytes);

    const mode_t previousMask = ::umask(022);
    std::string error;
    std::string oldBytes;
    if (c.targetExists) {
        ASSERT_TRUE(write(target.string(), seedOld, error)) << error;
        ::chmod(target.c_str(), c.targetMode);
        oldBytes = Slurp(target);
    }
    if (c.planted == Planted::kSymlinkToVictim) fs::create_symlink(victim, part);
    if (c.planted == Planted::kUnrelatedFile) Spit(part, partBytes);
    const std::set<std::string> before = [&] {
        std::set<std::string> names = Names(folder);
        names.insert(target.filename().string());
        return names;
    }();

    bool written = false;
    if (c.writeFails) {
        FileSizeLimit limit(failLimit);
        written = write(target.string(), seedNew, error);
    } else {
        written = write(target.string(), seedNew, error);
    }
    ::umask(previousMask);

    if (c.writeFails) {
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Slurp(target), oldBytes);
    } else {
        EXPECT_TRUE(written) << error;
        EXPECT_NE(Slurp(target), oldBytes);
        EXPECT_FALSE(Slurp(target).empty());
    }
    struct stat status {};
    ASSERT_EQ(::lstat(target.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, c.targetMode);
    EXPECT_EQ(Slurp(victim), victimBytes);
    if (c.planted == Planted::kSymlinkToVictim) {
        EXPECT_TRUE(fs::is_symlink(part));
        EXPECT_EQ(fs::read_symlink(part), victim);
    }
    if (c.planted == Planted::kUnrelatedFile) {
        EXPECT_EQ(Slurp(part), partBytes);
    }
    EXPECT_EQ(Names(folder), before) << "the writer left a temporary file behind or removed a neighbour";
    fs::remove_all(folder);
}

}  // namespace file_writer_cases
