#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Database texts are UTF-8 and stay UTF-8 in this program: the conversion for display only drops a
// leading byte-order mark (EF BB BF) when the text has at least three bytes.
std::string Utf8ToAnsi(const char* text, std::size_t length);
std::string Utf8ToAnsi(std::string_view text);

// Copies at most maxBytes bytes of text without cutting a UTF-8 character in two.
std::string CopyUtf8Prefix(std::string_view text, std::size_t maxBytes);
