/*
 * Turns a bare database name into a path beneath the executable's folder and picks the Chinese
 * twin where one applies. ResolveDeviceDatabase relies on ResolvePlainFileName, which tests the
 * name before any path is joined. The language is one process-wide atomic, and resolving does not
 * read it: the caller passes the language in.
 */
#include "devicedata/DataBaseFolder.h"

#include <atomic>
#include <system_error>

#include "devicedata/LanguageTable.h"

namespace {

std::atomic<int32_t> deviceTextLanguage{LanguageTable::kEnglish};

}  // namespace

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the current folder cannot be read either, the result is an empty path, not an exception.
    if (error || exe.empty()) return std::filesystem::current_path(error);
    return exe.parent_path();
}

std::filesystem::path DataBaseFolder() {
    return ExecutableFolder() / "DataBase";
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == ".") return false;
    // Two dots are refused anywhere in the name, so "a..b.db" fails as well as "..".
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed and
        // count as control characters.
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

std::optional<std::filesystem::path> ResolvePlainFileName(const std::filesystem::path& folder,
                                                          std::string_view name, std::string* error) {
    if (!IsPlainFileName(name)) {
        if (error != nullptr) {
            *error = "Refused file name \"" + std::string(name) +
                     "\": only a plain file name inside the folder is allowed";
        }
        return std::nullopt;
    }
    return folder / std::string(name);
}

std::optional<std::filesystem::path> ResolveDeviceDatabase(const std::filesystem::path& folder,
                                                           std::string_view name, int32_t language,
                                                           std::string* error) {
    std::optional<std::filesystem::path> path = ResolvePlainFileName(folder, name, error);
    if (!path || language != LanguageTable::kChinese) return path;
    std::filesystem::path twin = folder / kChineseDeviceDatabaseFolder / std::string(name);
    std::error_code ignored;
    // A twin that cannot be examined counts as absent.
    if (std::filesystem::is_regular_file(twin, ignored)) return twin;
    return path;
}

void SetDeviceTextLanguage(int32_t language) {
    deviceTextLanguage.store(language);
}

int32_t DeviceTextLanguage() {
    return deviceTextLanguage.load();
}
