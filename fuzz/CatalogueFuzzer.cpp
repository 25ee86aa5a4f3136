// The device catalogue reader given any text as "DeviceList.xml".
#include "devicedata/DeviceCatalogue.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Text starting with "<" is read as the document itself rather than as a file name.
    if (text.empty() || text[0] != '<') text.insert(0, "<");
    DeviceCatalogue catalogue;
    std::string error;
    if (!catalogue.LoadCatalogue(text, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(catalogue.Groups().empty());
        return 0;
    }
    for (const auto& group : catalogue.Groups())
        FUZZ_CHECK(group.kind == "Inventer" || group.kind == "Servo");
    return 0;
}
