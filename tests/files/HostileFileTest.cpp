// The three file readers against files built to stop them: elements nested past any real file's depth.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "devicedata/XmlNesting.h"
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
