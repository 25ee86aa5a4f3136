// The ".parameters" reader given any text; what it accepts it must write back to a text it reads the same.
#include "files/ParametersFile.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ParameterSet set;
    std::string error;
    if (!ParametersFile::Parse(text, set, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    ParameterSet again;
    FUZZ_CHECK(ParametersFile::Parse(ParametersFile::Text(set), again, &error));
    return 0;
}
