/*
 * Opens and reads files while refusing anything that is not a regular file. ReadRegularFile gets
 * its descriptor from OpenRegularFile, which checks the path before opening and the descriptor
 * afterwards, and then reads in blocks up to the caller's limit.
 */
#include "devicedata/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

std::string NotRegular(const std::string& path) {
    return path + " is not a regular file";
}

}  // namespace

// On success the caller owns the descriptor and must close it.
int OpenRegularFile(const std::string& path, std::string* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        SetError(error, "cannot open " + path + ": " + std::strerror(errno));
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        SetError(error, NotRegular(path));
        return -1;
    }
    // O_NONBLOCK: should the path have become a FIFO since, opening it still returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "cannot open " + path + ": " + std::strerror(errno));
        return -1;
    }
    // The path may have been replaced between stat and open; fstat examines the file actually
    // opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        SetError(error, NotRegular(path));
        return -1;
    }
    return fd;
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* error) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return false;
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data arrived, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetError(error, "cannot read " + path + ": " + std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // Checked before appending, so content never exceeds the limit; a file of exactly maxBytes
        // passes.
        if (content.size() + static_cast<std::size_t>(n) > maxBytes) {
            SetError(error, path + " is larger than " + std::to_string(maxBytes) + " bytes");
            ::close(fd);
            return false;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Handed over only after the end of file was reached, which keeps bytes untouched on failure.
    bytes = std::move(content);
    return true;
}
