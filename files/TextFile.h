#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Whole-file reads and writes for the files the system keeps (settings, projects).
namespace TextFile {

// The largest file the readers accept.
constexpr std::uintmax_t kMaxReadBytes = 4u * 1024u * 1024u;

// Reads the whole file into out. False (out untouched) when it cannot be opened, is empty, is larger
// than kMaxReadBytes or cannot be read completely.
bool ReadWhole(const std::filesystem::path& path, std::string& out);

// Writes the text to a temporary file in the same folder and renames it over path, so a failed write
// leaves the previous file as it was. False when any step fails (the temporary file is removed).
bool WriteReplacing(const std::filesystem::path& path, std::string_view text);

}  // namespace TextFile
