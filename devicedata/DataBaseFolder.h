#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Folder that holds the running executable (from /proc/self/exe); the current folder if unknown.
std::filesystem::path ExecutableFolder();
// The "DataBase" folder beside the executable: device databases, "Resource.db".
std::filesystem::path DataBaseFolder();

// True for a plain file name: not empty, no "/" or "\", no "..", no drive colon and no control
// characters. Names of databases and images read from files must be plain so they cannot leave
// their folder.
bool IsPlainFileName(std::string_view name);

// folder / name when name is plain; otherwise no path and a message naming the refused file.
std::optional<std::filesystem::path> ResolvePlainFileName(const std::filesystem::path& folder,
                                                          std::string_view name,
                                                          std::string* error = nullptr);
