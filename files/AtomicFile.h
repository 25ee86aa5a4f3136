#pragma once

#include <string>
#include <string_view>

// Writes bytes to path so that readers see either the old file or the complete new one: the bytes go
// to a temporary file in the same folder, which is then renamed over path. On failure the temporary
// file is removed, the old file is left as it was, and error (when given) says why.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file of at most maxBytes bytes. False with error filled for a file that cannot be
// opened or read completely, is not a regular file (a FIFO is refused, never waited on), is empty,
// or is larger than maxBytes.
[[nodiscard]] bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                   std::string* error = nullptr);
