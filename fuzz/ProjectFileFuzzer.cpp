// The project reader given any text, in either running language: it must not crash, and a text it
// refuses leaves the document as it was.
#include "files/ProjectFile.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const int32_t language = input.Byte() % 2 == 0 ? ProjectFile::kEnglish : ProjectFile::kChinese;
    const std::string text(input.Rest());
    ProjectFile::Document document;
    if (!ProjectFile::Parse(text, language, document)) {
        FUZZ_CHECK(document.steps.empty());
        return 0;
    }
    for (const ProjectFile::Step& step : document.steps) {
        FUZZ_CHECK(step.type >= ProjectFile::Step::Type::kSerial &&
                   step.type <= ProjectFile::Step::Type::kMonitorGroup);
    }
    return 0;
}
