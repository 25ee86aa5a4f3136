// The link settings reader given any text: it must not crash, and what it accepts, written back,
// reads again to the same file.
#include "files/CommunicationConfigFile.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LinkSettingsForm form;
    if (!ParseCommunicationConfiguration(text, form)) return 0;
    CommunicationSettings settings;
    const std::string written = FormatCommunicationConfiguration(form, settings);
    LinkSettingsForm again;
    FUZZ_CHECK(ParseCommunicationConfiguration(written, again));
    CommunicationSettings settingsAgain;
    FUZZ_CHECK(FormatCommunicationConfiguration(again, settingsAgain) == written);
    return 0;
}
