// The three file readers against files built to stop them: elements nested past any real file's depth
// and paths that are not regular files (a FIFO would block the reader until some writer came).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "devicedata/XmlNesting.h"
#include "files/AtomicFile.h"
#include "files/CommunicationConfigFile.h"
#include "files/ParametersFile.h"
#include "files/ProjectFile.h"

namespace fs = std::filesystem;

namespace {

// One reader: its root element, the element whose reading shows the text was taken in, and how it
// parses text and reads a file (true when accepted; reason filled when the reader gives one).
struct Reader {
    const char* name;
    std::string root;
    std::string leaf;
    std::function<bool(const std::string& text, std::string& reason)> parse;
    std::function<bool(const fs::path& path, std::string& reason)> read;
    std::function<bool(const std::string& text)> leafWasRead;
};

std::vector<Reader> Readers() {
    return {
        {"Project", R"(<Project LanguageType="English">)", R"(<ParameterArea MacAddress="7"/>)",
         [](const std::string& text, std::string&) {
             ProjectFile::Document document;
             return ProjectFile::Parse(text, ProjectFile::kEnglish, document);
         },
         [](const fs::path& path, std::string&) {
             ProjectFile::Document document;
             return ProjectFile::Read(path, ProjectFile::kEnglish, document);
         },
         [](const std::string& text) {
             ProjectFile::Document document;
             return ProjectFile::Parse(text, ProjectFile::kEnglish, document) && document.steps.size() == 1 &&
                    document.steps[0].address == 7;
         }},
        {"Parameters", "<Parameters>", R"(<Infor MacAddress="7"/>)",
         [](const std::string& text, std::string& reason) {
             ParameterSet set;
             return ParametersFile::Parse(text, set, &reason);
         },
         [](const fs::path& path, std::string& reason) {
             ParameterSet set;
             return ParametersFile::Read(path.string(), set, &reason);
         },
         [](const std::string& text) {
             ParameterSet set;
             return ParametersFile::Parse(text, set) && set.station == 7;
         }},
        {"LinkSettings", "<CommunicationConfigure>", R"(<SerialPort Com="COM7"/>)",
         [](const std::string& text, std::string& reason) {
             LinkSettingsForm form;
             return ParseCommunicationConfiguration(text, form, &reason);
         },
         [](const fs::path& path, std::string& reason) {
             LinkSettingsForm form;
             return ReadCommunicationConfiguration(path, form, &reason);
         },
         [](const std::string& text) {
             LinkSettingsForm form;
             return ParseCommunicationConfiguration(text, form) && form.portText == "COM7";
         }},
    };
}

std::string CloseTag(const std::string& openTag) {
    return "</" + openTag.substr(1, openTag.find_first_of(" >") - 1) + ">";
}

// The reader's root, then filler elements, then its leaf: levels elements deep in all.
std::string Nested(const Reader& reader, int levels) {
    std::string text = reader.root;
    text.reserve(static_cast<std::size_t>(levels) * 7 + 100);
    for (int i = 0; i < levels - 2; ++i) text += "<x>";
    text += reader.leaf;
    for (int i = 0; i < levels - 2; ++i) text += "</x>";
    return text + CloseTag(reader.root);
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "drivedesk-hostile-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

}  // namespace

TEST(HostileFile, NestingUpToTheLimitIsReadAndDeeperIsRefusedWithAReason) {
    for (const Reader& reader : Readers()) {
        SCOPED_TRACE(reader.name);
        EXPECT_TRUE(reader.leafWasRead(Nested(reader, 3)));
        EXPECT_TRUE(reader.leafWasRead(Nested(reader, kMaxXmlNesting)));
        // Just past the limit, and as deep as a 4 MiB file can nest (it once overflowed the stack).
        for (const int levels : {kMaxXmlNesting + 1, 400'000}) {
            std::string reason;
            EXPECT_FALSE(reader.parse(Nested(reader, levels), reason)) << levels;
            if (std::string(reader.name) != "Project") {
                EXPECT_NE(reason.find("nested deeper than"), std::string::npos) << reason;
            }
        }
    }
}

TEST(HostileFile, DeepFilesAreRefusedAsUnreadable) {
    TempFolder folder;
    for (const Reader& reader : Readers()) {
        SCOPED_TRACE(reader.name);
        const fs::path path = folder.path / (std::string(reader.name) + ".xml");
        std::ofstream(path, std::ios::binary) << Nested(reader, 400'000);
        std::string reason;
        EXPECT_FALSE(reader.read(path, reason));
    }
}

// A FIFO with no writer: opening it for reading the ordinary way waits for a writer for good.
TEST(HostileFile, PathsThatAreNotRegularFilesAreRefusedAtOnce) {
    TempFolder folder;
    const fs::path fifo = folder.path / "project.RZMProj";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path subfolder = folder.path / "folder.xml";
    fs::create_directory(subfolder);

    for (const Reader& reader : Readers()) {
        for (const fs::path& path : {fifo, subfolder}) {
            SCOPED_TRACE(std::string(reader.name) + " " + path.filename().string());
            auto reading = std::async(std::launch::async, [&] {
                std::string reason;
                const bool read = reader.read(path, reason);
                return std::make_pair(read, reason);
            });
            if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                // Let the blocked reader go (a writer that closes at once) so the test can end.
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
                ADD_FAILURE() << "the reader waited on the file";
            }
            const auto [read, reason] = reading.get();
            EXPECT_FALSE(read);
            if (std::string(reader.name) != "Project") {
                EXPECT_NE(reason.find("is not a regular file"), std::string::npos) << reason;
            }
        }
    }
}

TEST(HostileFile, SmallFileReaderNamesWhyAFileIsRefused) {
    TempFolder folder;
    const fs::path fifo = folder.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path empty = folder.path / "empty";
    std::ofstream(empty).flush();
    const fs::path big = folder.path / "big";
    std::ofstream(big) << std::string(11, 'x');
    const fs::path good = folder.path / "good";
    std::ofstream(good) << "0123456789";

    struct Case {
        fs::path path;
        std::string why;
    };
    for (const Case& c : {Case{fifo, "is not a regular file"}, Case{empty, "is empty"},
                          Case{big, "is larger than 10 bytes"}, Case{folder.path / "missing", "cannot open"}}) {
        std::string bytes = "untouched";
        std::string error;
        EXPECT_FALSE(ReadSmallFile(c.path.string(), 10, bytes, &error)) << c.path;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(bytes, "untouched");
    }
    std::string bytes;
    EXPECT_TRUE(ReadSmallFile(good.string(), 10, bytes));
    EXPECT_EQ(bytes, "0123456789");
}
