/*
 * Prepares UTF-8 database texts for display and for fields of limited size, working on bytes
 * throughout.
 */
#include "devicedata/TextConversion.h"

std::string Utf8ToAnsi(const char* text, std::size_t length) {
    if (text == nullptr) return {};
    return Utf8ToAnsi(std::string_view(text, length));
}

std::string Utf8ToAnsi(std::string_view text) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        text.remove_prefix(3);
    }
    return std::string(text);
}

std::string CopyUtf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // text is longer than maxBytes here, so text[end] exists. For bytes 61 C3 A9 and a limit of 2,
    // A9 is a continuation byte, so end drops to 1 and only 61 is copied.
    std::size_t end = maxBytes;
    // Step back over continuation bytes so the cut falls before the start of a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}
