#pragma once

#include <cstddef>
#include <string>

// Files named by users or by other files are opened only when they are regular files: a FIFO would
// block the reader until some writer came, a device could answer forever or change state on open.

// A descriptor open for reading on path, or -1 with error (when given) saying why. The path is looked
// at before it is opened, so a FIFO or a device is never opened, and the open file is checked again.
int OpenRegularFile(const std::string& path, std::string* error = nullptr);

// Reads the whole regular file at path when it holds at most maxBytes bytes. False with error (when
// given) saying why otherwise; bytes is then untouched.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                     std::string* error = nullptr);
