/*
 * Reads a file in one piece under a size limit, and replaces a file by way of a uniquely named
 * temporary one. Both functions report failure only through their result, and neither passes on a
 * partial outcome.
 */
#include "files/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace TextFile {

bool ReadWhole(const std::filesystem::path& path, std::string& out) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxReadBytes) return false;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    stream.read(text.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives fewer bytes and is refused; out is
    // assigned only after this test.
    if (static_cast<std::uintmax_t>(stream.gcount()) != size) return false;
    out = std::move(text);
    return true;
}

bool WriteReplacing(const std::filesystem::path& path, std::string_view text) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // For "conf/a.xml" this is "conf/.a.xml.XXXXXX"; mkstemp writes the chosen name over the X's,
    // so pattern then names the real file.
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    bool ok = true;
    std::size_t written = 0;
    // write may take only part of the data, so the loop continues from the first unwritten byte.
    while (ok && written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            ok = false;
        } else {
            written += static_cast<std::size_t>(n);
        }
    }
    // The data must be on disk before the rename makes it the file.
    ok = ok && fsync(fd) == 0;
    // mkstemp creates the file private; a settings or project file is as readable as any other.
    ok = ok && fchmod(fd, 0644) == 0;
    // close stands on the left so that it runs even after an earlier failure.
    ok = (close(fd) == 0) && ok;
    if (ok) ok = std::rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(pattern.c_str());
    return ok;
}

}  // namespace TextFile
