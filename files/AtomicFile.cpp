/*
 * Replaces files in one step and reads small ones whole. Writing fills a temporary file, flushes
 * it with fsync and closes it before the rename, so an error at one of these steps never reaches
 * path. The error texts on that side come from errno, so SetError has to run before a cleanup call
 * such as unlink can change it.
 */
#include "files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devicedata/RegularFile.h"

namespace {
void SetError(std::string* error, const std::string& what, const std::string& path) {
    if (error != nullptr) *error = what + " " + path + ": " + std::strerror(errno);
}

// write may take only part of the bytes, so the loop offers the rest again; an interrupted call is
// simply repeated.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp puts the chosen name into this buffer, hence the writable copy ending in NUL.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        SetError(error, "cannot create a temporary file beside", path);
        return false;
    }
    const std::string temporary(name.data());
    // mkstemp makes the file private; a saved file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // close may overwrite errno, so the reason of a failed write or fsync is kept first.
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        errno = written ? errno : savedErrno;
        SetError(error, "cannot write", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        SetError(error, "cannot replace", path);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* error) {
    std::string content;
    if (!ReadRegularFile(path, maxBytes, content, error)) return false;
    if (content.empty()) {
        if (error != nullptr) *error = path + " is empty";
        return false;
    }
    bytes = std::move(content);
    return true;
}
