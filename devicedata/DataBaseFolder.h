#pragma once

#include <cstdint>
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

// A device database carries its texts in one language. "<name>" in the DataBase folder is the English
// one; its Chinese twin, with the same rows and Chinese texts, is "<name>" in the subfolder "CN". Files
// keep naming the plain "<name>", so a project reads the same devices in either language.
inline constexpr const char* kChineseDeviceDatabaseFolder = "CN";

// The device database file to read for a language (LanguageTable::kEnglish or kChinese): for Chinese
// the twin when it exists, otherwise folder / name. name must be plain, as for ResolvePlainFileName.
std::optional<std::filesystem::path> ResolveDeviceDatabase(const std::filesystem::path& folder,
                                                           std::string_view name, int32_t language,
                                                           std::string* error = nullptr);

// The language device databases are read in: the interface language, set once at start-up before any
// station loads (English until then).
void SetDeviceTextLanguage(int32_t language);
int32_t DeviceTextLanguage();
