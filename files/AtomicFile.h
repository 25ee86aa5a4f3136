#pragma once

#include <string>
#include <string_view>

// The one writer of every file the system writes (projects, parameter sets, link settings, reports, CSV
// and picture exports). Readers see either the old file or the complete new one:
// - the bytes go to a private temporary file beside path, made with a fresh random name and O_EXCL, so
//   a name that already exists (a symlink, someone's .part file) is never opened, followed or replaced;
// - the temporary file is written, flushed to the disk and renamed over path;
// - an existing path keeps its permission bits (a 0600 file stays 0600); a new one gets 0666 less the
//   umask.
// On failure the temporary file is removed, the old file is left as it was, and error (when given)
// says why.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file of at most maxBytes bytes. False with error filled for a file that cannot be
// opened or read completely, is not a regular file (a FIFO is refused, never waited on), is empty,
// or is larger than maxBytes.
[[nodiscard]] bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                   std::string* error = nullptr);
