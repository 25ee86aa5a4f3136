#include "devicedata/DataBaseFolder.h"

#include <system_error>

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return std::filesystem::current_path(error);
    return exe.parent_path();
}

std::filesystem::path DataBaseFolder() {
    return ExecutableFolder() / "DataBase";
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == ".") return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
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
